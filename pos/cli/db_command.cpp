/*
 * Reads the db subcommand's words and runs init, import or export, or refuses on standard error
 * with status 1. Every path first reads store.conf through readDatabaseConfig, so a folder without
 * one is refused the same way on each build. A build without ORVA_POSTGRES then refuses with
 * refuseDatabaseOnThisBuild. init connects and sets up or migrates the schema, and reports the
 * version it ends at.
 */
#include "cli/db_command.h"

#include "store/store_config.h"
#ifdef ORVA_POSTGRES
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#endif

#include <cstdio>

int refuseDb(const std::string& why)
{
    std::fprintf(stderr, "\xE2\x9D\x8C pos db: %s. Nothing was changed.\n", why.c_str());
    return 1;
}

int refuseDatabaseOnThisBuild()
{
    return refuseDb(std::string(STORE_CONFIG_FILE) +
                    " names a database, and this build of pos keeps its store in the folder's text files only");
}

bool readDatabaseConfig(StoreConfig& config)
{
    std::string why;
    // Missing and Refused each print their reason here, so a caller that gets false only needs to
    // return 1.
    switch (readStoreConfig(config, why)) {
    case StoreConfigRead::Missing:
        refuseDb(std::string("there is no ") + STORE_CONFIG_FILE +
               " in this folder: write database=CONNECTION (a libpq connection string or URI) into it first");
        return false;
    case StoreConfigRead::Refused: refuseDb(why); return false;
    case StoreConfigRead::Ok: break;
    }
    return true;
}

namespace {

int runInit()
{
    StoreConfig config;
    if (!readDatabaseConfig(config))
        return 1;
#ifdef ORVA_POSTGRES
    std::string why;
    std::unique_ptr<PgConnection> connection = pg_store::connectTo(config, why);
    if (!connection)
        return refuseDb(why);
    int version = 0, from = 0;
    // from is read only in the Migrated case, where it holds the version the database had before.
    switch (setUpSchema(*connection, version, why, &from)) {
    case SchemaSetUp::Created:
        std::printf("The store's database is set up (schema version %d).\n", version);
        return 0;
    case SchemaSetUp::Migrated:
        std::printf("The store's database is brought up to date (schema version %d; it was %d). What it held is "
                    "kept.\n",
                    version, from);
        return 0;
    case SchemaSetUp::AlreadyCurrent:
        std::printf("The store's database is already set up (schema version %d); nothing was changed.\n", version);
        return 0;
    // Refused leaves its reason in why, which is printed after the switch.
    case SchemaSetUp::Refused: break;
    }
    return refuseDb(why);
#else
    return refuseDatabaseOnThisBuild();
#endif
}

} // namespace

int runDb(const CommandArguments& arguments)
{
    const std::vector<std::string>& words = arguments.words;
    if (words.empty())
        return refuseArguments("db", "name one of: init, import, export DIR");
    // Each subcommand needs its exact word count: init and import take none, and export takes
    // exactly one folder. For example, "db init x" falls to the unexpected-argument case, which
    // names the last word.
    if (words[0] == "init" && words.size() == 1)
        return runInit();
    if (words[0] == "import" && words.size() == 1)
        return runDbImport();
    if (words[0] == "export" && words.size() == 2)
        return runDbExport(words[1]);
    if (words[0] == "export" && words.size() == 1)
        return refuseArguments("db", "export needs the folder to write the text store into (pos db export DIR)");
    if (words[0] == "init" || words[0] == "import" || words[0] == "export")
        return refuseArguments("db", "unexpected argument " + words.back());
    return refuseArguments("db", "unknown db command " + words[0]);
}
