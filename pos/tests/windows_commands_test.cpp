// The Windows build's outside commands, run for real through the command
// processor with recording stand-ins (windows_stand_in.cpp): what each program
// receives is exactly what pos meant, whatever the typed text holds.
#include "pos_fixture.h"

#include "outside/commands.h"

#include <chrono>
#include <thread>
#include <windows.h>

namespace {

const char* const ZINT_FOLDER = "C:\\ORVA PROJECT\\zint-2.15.0";

bool runningOnWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::filesystem::path standIn()
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    return std::filesystem::path(self).parent_path() / "pos_stand_in.exe";
}

class WindowsCommandTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(standIn())) << standIn();
        // The command processor looks a program up along PATH in Windows' own spelling.
        setEnvironment("PATH", std::filesystem::path(binFolder()).make_preferred().string());
    }

    void putStandIn(const std::filesystem::path& program)
    {
        std::filesystem::create_directories(program.parent_path());
        std::filesystem::copy_file(standIn(), program, std::filesystem::copy_options::overwrite_existing);
    }

    // What the stand-in `name` recorded; waits for it, as some are started without waiting.
    std::string recorded(const std::string& name, const std::string& what)
    {
        const std::string done = name + "-command-line.txt";
        for (int i = 0; i < 400 && !std::filesystem::exists(done); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(std::filesystem::exists(done)) << name << " was not started";
        return readBytes(name + "-" + what + ".txt");
    }

    void forget(const std::string& name)
    {
        for (const char* what : {"command-line", "args", "input"})
            std::filesystem::remove(name + "-" + what + ".txt");
    }
};

TEST_F(WindowsCommandTest, BarcodeReachesZintAsItsOwnArgumentsOrIsRefused)
{
    if (!runningOnWine())
        GTEST_SKIP() << "puts a stand-in into " << ZINT_FOLDER << ": only in a test prefix of Wine's";
    const std::filesystem::path zint = std::filesystem::path(ZINT_FOLDER) / "zint.exe";
    putStandIn(zint);
    // Gone afterwards: other tests expect no generator there (ctest runs them
    // apart from this one, by the lock "zint_folder").
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } removeStandIn{zint};
    // Blanks and signs the command processor splits at outside quotes arrive as typed.
    for (const std::string barcode : {"A123", "A 1", "(x);y,z=w", "it's 5"}) {
        SCOPED_TRACE(barcode);
        forget("zint");
        ASSERT_EQ(commandStartBarcodeGenerator(barcode.c_str()), 0);
        EXPECT_EQ(recorded("zint", "args"),
                  "-b\n20\n-o\nC:\\ORVA PROJECT\\barcodes\\" + barcode + ".png\n-d\n" + barcode + "\n");
    }
    // A quote, an expansion, a backslash before the closing quote, a line end
    // or a sign `start` might pass on unquoted would change the command.
    forget("zint");
    for (const char* barcode : {"a\"b", "%PATH%", "a!b", "a\\", "a\\\"&calc", "a&b", "a|b", "a<b", "a>b", "a^b", "t\tab"})
        EXPECT_NE(commandStartBarcodeGenerator(barcode), 0) << barcode;
    EXPECT_FALSE(std::filesystem::exists("zint-args.txt")) << "a refused barcode starts nothing";
}

TEST_F(WindowsCommandTest, EmailKeyAndTextsGoThroughPowerShellsInputOnly)
{
    putStandIn(std::filesystem::path(binFolder()) / "powershell.exe");
    MailSettings mail;
    mail.apiKey = "secret-key-0123";
    mail.host = "mail.example.com";
    const char* product = "Tea & \"Biscuits\" 100% 'n' $(x) `y` <b>";
    commandSendLowStockEmail(mail, product, 2);
    const std::string commandLine = recorded("powershell", "command-line");
    EXPECT_EQ(commandLine.find(mail.apiKey), std::string::npos) << commandLine;
    EXPECT_EQ(commandLine.find("Tea"), std::string::npos) << commandLine;
    EXPECT_NE(commandLine.find("-NonInteractive -Command \"[Console]::InputEncoding"), std::string::npos)
        << commandLine;
    EXPECT_EQ(recorded("powershell", "input"), windowsEmailInput(mail, product, 2));
    EXPECT_EQ(windowsEmailInput(mail, product, 2).rfind("https://mail.example.com/v3/smtp/email\nsecret-key-0123\n{", 0),
              0u);
}

TEST_F(WindowsCommandTest, ReceiptGoesToNotepadsPrinting)
{
    putStandIn(std::filesystem::path(binFolder()) / "notepad.exe");
    commandPrintReceipt("receipt0001.txt");
    // Waited for: the record is there at once.
    EXPECT_TRUE(std::filesystem::exists("notepad-command-line.txt"));
    EXPECT_EQ(recorded("notepad", "args"), "/p\nreceipt0001.txt\n");
}

} // namespace
