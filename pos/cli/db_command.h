// `pos db init`: the schema of the store's database, in a folder whose
// store.conf names it.
#pragma once

#include "cli/command_line.h"

int runDb(const CommandArguments& arguments);
