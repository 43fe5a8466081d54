// Everything pos starts outside itself: clearing and pausing the console, the
// barcode generator, the low-stock e-mail request and receipt printing.
// On Windows each is the command line below handed to the command processor;
// elsewhere each program is started directly with an argument vector (never
// through a shell), so no typed value can change a command.
#pragma once

#include "outside/mail_config.h"

#include <string>
#include <vector>

constexpr const char* EMAIL_PATH = "/v3/smtp/email";

constexpr int PAUSE_INPUT_ENDED = -1;

// Turns echo and, if asked, line editing off on the terminal behind `fd`
// until restoreTerminalInputMode(); false when `fd` is no terminal. The saved
// mode also comes back when the program ends or is interrupted.
bool setTerminalInputMode(int fd, bool lineEditing);
void restoreTerminalInputMode();

void commandClearScreen();
// Shows the press-any-key prompt and waits for one key at a terminal.
// Returns PAUSE_INPUT_ENDED when the terminal is gone, else 0.
int commandPause();
// Starts the generator without waiting; 0 means it could be started.
int commandStartBarcodeGenerator(const char* barcode);
// Where the image of `barcode` is written, as shown to the user.
std::string barcodeImagePath(const char* barcode);
// Sends the low-stock e-mail and waits for the request to end; the result is ignored.
void commandSendLowStockEmail(const MailSettings& mail, const char* productName, int stock);
// Prints the receipt file and waits; the result is ignored.
void commandPrintReceipt(const char* fileName);

// Building blocks, shown here so that they can be checked on their own.
std::string barcodesFolderUnder(const char* home);
std::vector<std::string> barcodeGeneratorArgv(const std::string& folder, const char* barcode);
std::vector<std::string> emailArgv();
std::vector<std::string> printArgv(const char* fileName);
std::string jsonEscape(const std::string& text);
std::string htmlEscape(const std::string& text);
std::string lowStockEmailJson(const MailSettings& mail, const char* productName, int stock);
std::string curlConfigQuote(const std::string& value);
std::string lowStockEmailCurlConfig(const MailSettings& mail, const char* productName, int stock);

// The command processor's command lines of the Windows build.
std::string windowsBarcodeCommand(const char* barcode);
// PowerShell's line holds no value of the store's at all: the address, the
// API key and the request come on its standard input (windowsEmailInput), so
// the key never shows in a process list and no typed text meets a parser.
std::string windowsEmailCommand();
std::string windowsEmailInput(const MailSettings& mail, const char* productName, int stock);
std::string windowsPrintCommand(const char* fileName);
// True when `text` can sit between double quotes on a command processor line
// without ending the quotes or being expanded, and reach the program as the
// one argument it is (no backslash that could escape the closing quote).
bool safeForCommandProcessor(const char* text);
