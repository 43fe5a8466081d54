// A clean program state in a fresh working folder, scripted input and
// captured output, for tests that drive the program's operations in-process.
#pragma once

#include "console.h"
#include "sale.h"
#include "store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

class PosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pos-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        oldFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        // No outside program is found unless a test puts one here.
        std::filesystem::create_directory(binFolder());
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        setenv("PATH", binFolder().c_str(), 1);
        setenv("HOME", folder_.c_str(), 1);
        resetStore();
        resetSale();
    }

    void TearDown() override
    {
        setConsoleInput(nullptr);
        if (input_)
            std::fclose(input_);
        setenv("PATH", oldPath_.c_str(), 1);
        setenv("HOME", oldHome_.c_str(), 1);
        std::filesystem::current_path(oldFolder_);
        std::filesystem::remove_all(folder_);
    }

    std::string binFolder() const { return folder_ + "/bin"; }

    // Everything the program reads from now on.
    void feed(const std::string& text)
    {
        if (input_)
            std::fclose(input_);
        input_ = std::tmpfile();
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

    static std::string readFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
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
