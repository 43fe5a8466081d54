// A clean program state in a fresh working folder, scripted input and
// captured output, for tests that drive the program's operations in-process.
#pragma once

#include "console/console.h"
#include "shop/sale.h"
#include "store/text/store_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

// Sets an environment variable for this process and the programs it starts.
inline void setEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

class PosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of this test's own: create_directory is false when the name is taken.
        std::random_device random;
        std::filesystem::path folder;
        do
            folder = std::filesystem::temp_directory_path() / ("pos-test-" + std::to_string(random()));
        while (!std::filesystem::create_directory(folder));
        folder_ = folder.generic_string();
        oldFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        // No outside program is found unless a test puts one here.
        std::filesystem::create_directory(binFolder());
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        setEnvironment("PATH", binFolder());
        setEnvironment("HOME", folder_);
        resetStore();
        resetSale();
    }

    void TearDown() override
    {
        setConsoleInput(nullptr);
        if (input_)
            std::fclose(input_);
        std::remove(inputFile().c_str());
        setEnvironment("PATH", oldPath_);
        setEnvironment("HOME", oldHome_);
        std::filesystem::current_path(oldFolder_);
        // On Windows a folder cannot go while a program started without
        // waiting (the barcode generator) still runs in it: give it time to end.
        std::error_code error;
        for (int i = 0; i < 100 && (std::filesystem::remove_all(folder_, error), error); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(error) << "cannot remove " << folder_ << ": " << error.message();
    }

    std::string binFolder() const { return folder_ + "/bin"; }
    std::string inputFile() const { return folder_ + ".input"; }

    // Everything the program reads from now on.
    void feed(const std::string& text)
    {
        if (input_)
            std::fclose(input_);
        // Beside the test's folder, not tmpfile(): on Windows that makes its
        // files in the drive's root, where tests running side by side in
        // other processes can pick the same name.
        input_ = std::fopen(inputFile().c_str(), "w+b");
        ASSERT_NE(input_, nullptr) << "cannot write " << inputFile();
        std::fwrite(text.data(), 1, text.size(), input_);
        std::rewind(input_);
        setConsoleInput(input_);
    }

    // What is still unread of the scripted input.
    std::string pendingInput()
    {
        std::string rest;
        for (int c; (c = std::fgetc(input_)) != EOF;)
            rest += static_cast<char>(c);
        return rest;
    }

    static std::string run(const std::function<void()>& action)
    {
        testing::internal::CaptureStdout();
        action();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }

    // The file's text. The store files are text files: on Windows their lines
    // end in CR LF, read back here as LF so that one expectation serves both.
    static std::string readFile(const std::string& name)
    {
#ifdef _WIN32
        std::string text = readBytes(name);
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.erase(at, 1);
        return text;
#else
        return readBytes(name);
#endif
    }

    static std::string readBytes(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // What the pause shows. On Windows the prompt is the command processor's
    // own (Wine's words differ from Windows'), so it is asked for.
    static std::string pauseShown()
    {
#ifdef _WIN32
        return run([] { pauseSystem(); });
#else
        return "\nPress any key to continue . . . \n";
#endif
    }

    static void writeFile(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }

    void writeProgram(const std::string& name, const std::string& script)
    {
        std::string path = binFolder() + "/" + name;
        writeFile(path, script);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // A product in the table and in products.txt (every operation reloads
    // the store files first). The price is in centavos.
    static Product& addProduct(const char* barcode, const char* name, Centavos price, int stock)
    {
        Product& p = products[productCount++];
        p = Product{};
        std::snprintf(p.barcode, sizeof p.barcode, "%s", barcode);
        std::snprintf(p.name, sizeof p.name, "%s", name);
        p.price = price;
        p.stock = stock;
        saveProducts();
        return p;
    }

    static void putInCart(Product& product, int quantity)
    {
        CartItem& line = cart[cartCount++];
        line = CartItem{};
        line.product = &product;
        line.quantity = quantity;
        std::snprintf(line.barcode, sizeof line.barcode, "%s", product.barcode);
        std::snprintf(line.name, sizeof line.name, "%s", product.name);
    }

    static void storeCashier(const Cashier& cashier)
    {
        cashiers[cashierCount++] = cashier;
        saveCashiers();
    }

    static void storeAdmin(const Admin& admin)
    {
        admins[adminCount++] = admin;
        saveAdmins();
    }

    std::string folder_;

private:
    std::filesystem::path oldFolder_;
    std::string oldPath_;
    std::string oldHome_;
    FILE* input_ = nullptr;
};
