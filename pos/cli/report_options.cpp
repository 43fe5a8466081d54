/*
 * Turns the arguments of `pos report` into a ReportOptions. Dates are checked and then defaulted
 * against today. A CSV name is refused when a file or link by that name exists, or when both
 * options name one file. Each --expect value is taken as a chain head or, failing that, as the
 * name of a file of heads. The first problem found stops the check and is described for the
 * caller.
 */
#include "cli/report_options.h"

#include "store/text/file_text.h"

#include <algorithm>
#include <cctype>

#include <sys/stat.h>

namespace {

bool nameIsTaken(const std::string& fileName)
{
    // lstat: a dangling link is a name taken too, since writing through it
    // would create a file somewhere else.
#ifdef _WIN32
    struct _stat info;
    return _stat(fileName.c_str(), &info) == 0;
#else
    struct stat info;
    return lstat(fileName.c_str(), &info) == 0;
#endif
}

// The heads in a file the owner keeps: one N:HASH per line; blank lines and
// lines starting with '#' are passed over.
bool readHeadsFile(const std::string& fileName, std::vector<ChainHead>& heads, std::string& problem)
{
    std::string text, why;
    if (readFileText(fileName, text, why) != FileTextRead::Ok) {
        problem = "cannot read " + fileName + ": " + (why.empty() ? "no such file" : why);
        return false;
    }
    size_t start = 0;
    // Lines are numbered from 1 with blank and comment lines counted, so the number in a problem
    // matches the line in the file.
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        // find gives npos when no line feed remains; min clamps it to the text size so a last line
        // without line feed is still taken whole.
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Trailing blanks, including a carriage return, are dropped so Windows line ends do not
        // break the N:HASH parse; leading blanks are kept.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        ChainHead head;
        if (!parseChainHead(line, head)) {
            problem = fileName + " line " + std::to_string(lineNumber) + " is not a chain head N:HASH";
            return false;
        }
        heads.push_back(head);
    }
    return true;
}

} // namespace

bool readReportOptions(const CommandArguments& arguments, const std::string& today, ReportOptions& options,
                       std::string& problem)
{
    options = ReportOptions{};
    options.from = arguments.value("--from");
    options.to = arguments.value("--to");
    for (const char* option : {"--from", "--to"}) {
        const std::string date = arguments.value(option);
        if (arguments.has(option) && !isCalendarDate(date)) {
            problem = std::string(option) + " " + date + " is not a date (YYYY-MM-DD)";
            return false;
        }
    }
    // With no dates the range is today to today; with only --to T it is T to T; with only --from F
    // it runs from F to the later of F and today, so a future F gives the single day F.
    if (options.from.empty())
        options.from = options.to.empty() ? today : options.to;
    if (options.to.empty())
        options.to = std::max(options.from, today);
    // Plain string comparison orders checked YYYY-MM-DD dates correctly, since every field has a
    // fixed width.
    if (options.from > options.to) {
        problem = "--from " + options.from + " is after --to " + options.to;
        return false;
    }

    options.csvFile = arguments.value("--csv");
    options.lotsCsvFile = arguments.value("--lots-csv");
    for (const char* option : {"--csv", "--lots-csv"}) {
        const std::string file = arguments.value(option);
        // An option that is present with an empty value was given without a file name.
        if (arguments.has(option) && file.empty()) {
            problem = std::string(option) + " needs a file name";
            return false;
        }
        if (!file.empty() && nameIsTaken(file)) {
            problem = file + " already exists: the report never replaces a file, give a new name";
            return false;
        }
    }
    // Both names empty means neither CSV is wanted, so the clash is only checked when csvFile is
    // set.
    if (!options.csvFile.empty() && options.csvFile == options.lotsCsvFile) {
        problem = "--csv and --lots-csv name the same file " + options.csvFile;
        return false;
    }

    auto expected = arguments.options.find("--expect");
    if (expected != arguments.options.end()) {
        // Each value is tried as a chain head first; only text that does not parse is read as a
        // file name. Heads from every value and file are appended in the order given.
        for (const std::string& value : expected->second) {
            ChainHead head;
            if (parseChainHead(value, head))
                options.expected.push_back(head);
            else if (!readHeadsFile(value, options.expected, problem))
                return false;
        }
    }
    return true;
}
