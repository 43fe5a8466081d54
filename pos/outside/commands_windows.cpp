// The outside commands on Windows: the command processor's own command lines.
#ifdef _WIN32

#include "outside/commands.h"

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace {

HANDLE consoleHandle = nullptr;
DWORD savedConsoleMode = 0;
bool hookInstalled = false;

} // namespace

bool setTerminalInputMode(int fd, bool lineEditing)
{
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!_isatty(fd) || !GetConsoleMode(handle, &mode))
        return false;
    if (!consoleHandle) {
        consoleHandle = handle;
        savedConsoleMode = mode;
    }
    if (!hookInstalled) {
        hookInstalled = true;
        std::atexit(restoreTerminalInputMode);
    }
    mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
    if (!lineEditing)
        mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT);
    return SetConsoleMode(handle, mode) != 0;
}

void restoreTerminalInputMode()
{
    if (!consoleHandle)
        return;
    SetConsoleMode(consoleHandle, savedConsoleMode);
    consoleHandle = nullptr;
}

void commandClearScreen()
{
    std::fflush(stdout);
    std::system("cls");
}

int commandPause()
{
    std::fflush(stdout);
    std::system("pause");
    return 0;
}

std::string barcodeImagePath(const char* barcode)
{
    return std::string("C:\\ORVA PROJECT\\barcodes\\") + barcode + ".png";
}

int commandStartBarcodeGenerator(const char* barcode)
{
    // A quote or a command processor sign would end the quoted value and
    // start a command of its own.
    if (!safeForCommandProcessor(barcode))
        return -1;
    std::fflush(stdout);
    return std::system(windowsBarcodeCommand(barcode).c_str());
}

void commandSendLowStockEmail(const MailSettings& mail, const char* productName, int stock)
{
    std::fflush(stdout);
    // The command line is fixed; everything of the store's goes through the pipe.
    FILE* powershell = _popen(windowsEmailCommand().c_str(), "wb");
    if (!powershell) {
        std::fprintf(stderr, "\xE2\x9D\x8C Could not start powershell\n");
        return;
    }
    const std::string input = windowsEmailInput(mail, productName, stock);
    std::fwrite(input.data(), 1, input.size(), powershell);
    _pclose(powershell); // waits for the request to end; its result is ignored
}

void commandPrintReceipt(const char* fileName)
{
    std::fflush(stdout);
    std::system(windowsPrintCommand(fileName).c_str());
}

#endif
