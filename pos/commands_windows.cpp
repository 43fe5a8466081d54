// The outside commands on Windows: the command processor's own command lines.
#ifdef _WIN32

#include "commands.h"

#include <cstdio>
#include <cstdlib>

void commandClearScreen() { std::system("cls"); }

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

void commandSendLowStockEmail(const char* productName, int stock)
{
    bool safe = safeForCommandProcessor(productName);
    for (const char* p = productName; *p; ++p)
        safe = safe && *p != '\'' && *p != '$' && *p != '`';
    if (!safe) {
        std::fprintf(stderr, "\xE2\x9D\x8C Could not start powershell: the product name holds special signs\n");
        return;
    }
    std::fflush(stdout);
    std::system(windowsEmailCommand(productName, stock).c_str());
}

void commandPrintReceipt(const char* fileName)
{
    std::fflush(stdout);
    std::system(windowsPrintCommand(fileName).c_str());
}

#endif
