// The command line of pos: one parser and one usage text for every command.
// With no arguments pos runs its menus; otherwise the first argument names a
// command of the table in command_line.cpp, and the rest are that command's
// options (each "--name" or "--name VALUE") and words. Anything the table does
// not know is refused with the usage text on standard error, status 1.
#pragma once

#include <map>
#include <string>
#include <vector>

// What one command was given.
struct CommandArguments {
    std::map<std::string, std::vector<std::string>> options; // "--from" -> its values, in order
    std::vector<std::string> words;                          // arguments that are not options

    bool has(const std::string& option) const { return options.count(option) != 0; }
    // The value of an option given at most once; "" when it was not given.
    std::string value(const std::string& option) const;
};

// Runs the command that `argc`/`argv` name and answers its exit status, or
// answers RUN_MENUS when there is none (no arguments).
constexpr int RUN_MENUS = -1;
int runCommandLine(int argc, char** argv);

// Prints "pos COMMAND: PROBLEM" and the usage text on standard error and
// answers status 1; for a command that finds its arguments wrong.
int refuseArguments(const std::string& command, const std::string& problem);

// The usage text: one line per command.
std::string usageText();
