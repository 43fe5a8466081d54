/*
 * Checks an admin's user name and password for the command-line report. Both are read as lines
 * from standard input after prompts on standard error, the password with terminal echo off when
 * possible. The pair is then compared with the loaded admins list, and a mismatch waits before the
 * refusal.
 */
#include "cli/report_login.h"

#include "outside/commands.h"
#include "shop/accounts.h"
#include "store/store.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool readLineFrom(FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        line += static_cast<char>(c);
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

} // namespace

bool reportLogin(std::string* admin)
{
    std::string username, password;
    std::fputs("Username: ", stderr);
    readLineFrom(stdin, username);
    std::fputs("Password: ", stderr);
#ifdef _WIN32
    const bool quiet = setTerminalInputMode(_fileno(stdin), true);
#else
    const bool quiet = setTerminalInputMode(STDIN_FILENO, true);
#endif
    readLineFrom(stdin, password);
    if (quiet)
        restoreTerminalInputMode();
    // Admins are loaded only after both answers are read, so a missing admins file still consumes
    // the two input lines and returns false without the wait.
    if (!loadAdmins(false))
        return false;
    for (int i = 0; i < adminCount; ++i) {
        if (username == admins[i].username && password == admins[i].password) {
            if (admin)
                *admin = username;
            return true;
        }
    }
    waitAfterWrongPassword();
    std::fputs("Invalid credentials!\n", stderr);
    return false;
}
