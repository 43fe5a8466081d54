// `pos report`: the owner's view of the sales journal for a range of days,
// in the terminal and as CSV, after an admin's user name and password.
// Exit status: 0 done; 1 refused (options, credentials, unreadable files, a
// CSV that cannot be written); 2 the journal is broken or does not begin
// with a chain head the owner noted.
#pragma once

#include "cli/command_line.h"

int runReport(const CommandArguments& arguments);
