// `pos stock`: lots and expiry dates without the menus, after an admin's user
// name and password (asked as `pos report` asks them).
//   pos stock receive BARCODE --lot CODE --expiry YYYY-MM-DD --qty N
//   pos stock list [BARCODE]
//   pos stock expiring [--days N]
//   pos stock write-off-expired
// Arguments are checked before anything is asked. Exit status: 0 done; 1
// refused (arguments, credentials, an unknown barcode, a store that cannot
// be read or written), with nothing changed.
#pragma once

#include "cli/command_line.h"

int runStock(const CommandArguments& arguments);
