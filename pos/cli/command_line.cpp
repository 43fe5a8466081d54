/*
 * Parses pos's argv against one table of commands, each giving its options, whether it takes bare
 * words, and the function that runs it. With no arguments it returns RUN_MENUS so the caller can
 * show the menus instead. A help flag prints the usage to stdout and returns 0. Any other problem
 * prints the problem and the full usage to stderr and returns 1. Otherwise the parsed
 * CommandArguments go to the chosen command's run function.
 */
#include "cli/command_line.h"

#include "cli/db_command.h"
#include "cli/report_command.h"
#include "cli/stock_command.h"

#include <cstdio>

namespace {

struct OptionRow {
    const char* name;
    const char* valueName; // nullptr for an option without a value
    // A repeatable option keeps each value in the order given.
    bool repeatable;
};

struct CommandRow {
    const char* name;
    std::vector<OptionRow> options;
    const char* words; // how the usage shows its words; nullptr when it takes none
    int (*run)(const CommandArguments& arguments);
    // The usage lines, for a command whose words choose its options; nullptr:
    // made from the options and words.
    const char* usage = nullptr;
};

// Every command pos knows. A new one is a row here and a function.
const std::vector<CommandRow>& commands()
{
    // Built once on first use, so pointers to rows and options stay valid for the whole program.
    static const std::vector<CommandRow> rows = {
        {"report",
         {{"--from", "YYYY-MM-DD", false},
          {"--to", "YYYY-MM-DD", false},
          {"--csv", "FILE", false},
          {"--lots-csv", "FILE", false},
          {"--expect", "N:HASH|FILE", true}},
         nullptr,
         runReport},
        {"db", {}, "init | import | export DIR", runDb},
        {"stock",
         {{"--lot", "CODE", false}, {"--expiry", "YYYY-MM-DD", false}, {"--qty", "N", false}, {"--days", "N", false}},
         "receive BARCODE | list [BARCODE] | expiring | write-off-expired",
         runStock,
         "pos stock receive BARCODE --lot CODE --expiry YYYY-MM-DD --qty N\n"
         "       pos stock list [BARCODE]\n"
         "       pos stock expiring [--days N]\n"
         "       pos stock write-off-expired"},
    };
    return rows;
}

// For example, db gives "pos db init | import | export DIR", and report gives "pos report [--from
// YYYY-MM-DD] ... [--expect N:HASH|FILE]...".
std::string usageOf(const CommandRow& row)
{
    if (row.usage)
        return row.usage;
    std::string line = std::string("pos ") + row.name;
    for (const OptionRow& option : row.options) {
        line += std::string(" [") + option.name;
        if (option.valueName)
            line += std::string(" ") + option.valueName;
        line += option.repeatable ? "]..." : "]";
    }
    if (row.words)
        line += std::string(" ") + row.words;
    return line;
}

int refuse(const std::string& who, const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n%s", who.c_str(), problem.c_str(), usageText().c_str());
    return 1;
}

bool wantsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

} // namespace

std::string CommandArguments::value(const std::string& option) const
{
    auto found = options.find(option);
    // An option given without a value has an empty list, so it yields "" just like an absent one.
    return found == options.end() || found->second.empty() ? "" : found->second.front();
}

std::string usageText()
{
    std::string text = "usage: pos                 (the menus)\n";
    for (const CommandRow& row : commands())
        text += "       " + usageOf(row) + "\n";
    text += "       pos --help\n";
    return text;
}

int refuseArguments(const std::string& command, const std::string& problem)
{
    return refuse("pos " + command, problem);
}

int runCommandLine(int argc, char** argv)
{
    // Only the program name was given.
    if (argc < 2)
        return RUN_MENUS;
    const std::string name = argv[1];
    if (wantsHelp(name)) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    const CommandRow* row = nullptr;
    for (const CommandRow& candidate : commands()) {
        if (name == candidate.name)
            row = &candidate;
    }
    if (!row)
        return refuse("pos", (name.rfind("-", 0) == 0 ? "unknown option " : "unknown command ") + name);

    CommandArguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // Help wins only if it is reached: in "pos stock --bogus --help", --bogus is refused
        // first.
        if (wantsHelp(argument)) {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        // A lone "-" counts as a word, like anything not starting with "-"; words go to the
        // command unchecked.
        if (argument.rfind("-", 0) != 0 || argument == "-") {
            if (!row->words)
                return refuseArguments(row->name, "unexpected argument " + argument);
            arguments.words.push_back(argument);
            continue;
        }
        const OptionRow* option = nullptr;
        for (const OptionRow& candidate : row->options) {
            if (argument == candidate.name)
                option = &candidate;
        }
        if (!option)
            return refuseArguments(row->name, "unknown option " + argument);
        if (!option->repeatable && arguments.has(argument))
            return refuseArguments(row->name, argument + " is given twice");
        // operator[] creates the entry even for an option without a value, which records that it
        // was given.
        std::vector<std::string>& values = arguments.options[argument];
        if (option->valueName) {
            // A value may start with a single "-", such as "-5", but not with "--": "--qty --lot"
            // is refused.
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0)
                return refuseArguments(row->name, argument + " needs a value (" + option->valueName + ")");
            values.push_back(argv[++i]);
        }
    }
    return row->run(arguments);
}
