// `pos report`: the owner's view of the sales journal, in the terminal and
// as CSV, for a date range. Asks for an admin's user name and password first.
// Exit status: 0 done, 1 refused (credentials, options, unreadable files),
// 2 the journal's chain is broken.
#pragma once

#include "store/text/journal.h"

#include <cstdio>
#include <string>
#include <vector>

int runReport(int argc, char** argv);

// The report of `sales` (already verified) from `from` to `to` (YYYY-MM-DD,
// both included), with bars in block characters or plain ASCII.
void printReport(FILE* out, const std::vector<JournalSale>& sales, const std::string& from, const std::string& to,
                 bool utf8);
// One row per sale in the range, with a header row.
std::string salesCsv(const std::vector<JournalSale>& sales, const std::string& from, const std::string& to);
