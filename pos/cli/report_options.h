// The options of `pos report`, checked before anything is asked or read:
// real calendar dates, a range that runs forwards, CSV files (sales, lots)
// that do not exist yet (a report never replaces a file), and the chain heads the owner
// noted (given as N:HASH or as a file of them).
#pragma once

#include "cli/command_line.h"
#include "shop/journal_check.h"
#include "store/calendar_date.h"

#include <string>
#include <vector>

struct ReportOptions {
    std::string from, to; // YYYY-MM-DD, both included
    std::string csvFile;  // empty: no CSV
    std::string lotsCsvFile; // empty: no lots CSV
    std::vector<ChainHead> expected;
};

// Fills `options` from the command's arguments; on a problem answers false
// with it described in `problem` (for the usage message).
bool readReportOptions(const CommandArguments& arguments, const std::string& today, ReportOptions& options,
                       std::string& problem);
