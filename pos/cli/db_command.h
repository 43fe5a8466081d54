// `pos db`: the store's database, in a folder whose store.conf names it:
// `init` sets up its schema, `import` moves the folder's text store into it,
// `export DIR` writes its store back out as text files into a new folder.
#pragma once

#include "cli/command_line.h"
#include "store/store_config.h"

#include <string>

int runDb(const CommandArguments& arguments);

// For the db commands: "❌ pos db: WHY. Nothing was changed." on standard error, status 1.
int refuseDb(const std::string& why);
// The folder's store.conf; false (refused, said why) when there is none or it cannot be used.
bool readDatabaseConfig(StoreConfig& config);
// A build without the database store (Windows): store.conf names what it cannot serve.
int refuseDatabaseOnThisBuild();

int runDbImport();
int runDbExport(const std::string& folder);
