#include "cli/db_command.h"

#include "store/store_config.h"
#ifdef ORVA_POSTGRES
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#endif

#include <cstdio>

namespace {

int refuse(const std::string& why)
{
    std::fprintf(stderr, "\xE2\x9D\x8C pos db: %s. Nothing was changed.\n", why.c_str());
    return 1;
}

// The database store.conf names, connected; null (the reason printed) when there is none.
bool readDatabaseConfig(StoreConfig& config)
{
    std::string why;
    switch (readStoreConfig(config, why)) {
    case StoreConfigRead::Missing:
        refuse(std::string("there is no ") + STORE_CONFIG_FILE +
               " in this folder: write database=CONNECTION (a libpq connection string or URI) into it first");
        return false;
    case StoreConfigRead::Refused: refuse(why); return false;
    case StoreConfigRead::Ok: break;
    }
    return true;
}

int runInit()
{
    StoreConfig config;
    if (!readDatabaseConfig(config))
        return 1;
#ifdef ORVA_POSTGRES
    std::string why;
    std::unique_ptr<PgConnection> connection = pg_store::connectTo(config, why);
    if (!connection)
        return refuse(why);
    int version = 0;
    switch (setUpSchema(*connection, version, why)) {
    case SchemaSetUp::Created:
        std::printf("The store's database is set up (schema version %d).\n", version);
        return 0;
    case SchemaSetUp::AlreadyCurrent:
        std::printf("The store's database is already set up (schema version %d); nothing was changed.\n", version);
        return 0;
    case SchemaSetUp::Refused: break;
    }
    return refuse(why);
#else
    return refuse(std::string(STORE_CONFIG_FILE) +
                  " names a database, and this build of pos keeps its store in the folder's text files only");
#endif
}

} // namespace

int runDb(const CommandArguments& arguments)
{
    if (arguments.words.size() != 1)
        return refuseArguments("db", "name one of: init");
    if (arguments.words[0] == "init")
        return runInit();
    return refuseArguments("db", "unknown db command " + arguments.words[0]);
}
