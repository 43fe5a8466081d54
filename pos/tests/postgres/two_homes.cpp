/*
 * Prepares each test on its home: on the database home it makes a fresh database, names it in
 * store.conf and creates the store's schema, then selects and opens the store. Teardown resets the
 * store before the base fixture's own teardown.
 */
#include "two_homes.h"

#include "test_database.h"

#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_schema.h"
#include "store/store.h"
#include "store/store_config.h"

std::string homeName(const ::testing::TestParamInfo<Home>& info)
{
    return info.param == Home::TextFiles ? "TextFiles" : "Database";
}

void TwoHomesTest::SetUp()
{
    PosTest::SetUp();
    if (GetParam() == Home::Database) {
        ASSERT_TRUE(makeTestDatabase(conninfo_));
        // Written before selectStore so the selection reads it and picks the database.
        writeFile(STORE_CONFIG_FILE, "database=" + conninfo_ + "\n");
        PgConnection connection(conninfo_);
        std::string why;
        int version = 0;
        ASSERT_TRUE(connection.connect(why)) << why;
        ASSERT_EQ(setUpSchema(connection, version, why), SchemaSetUp::Created) << why;
    }
    ASSERT_TRUE(selectStore());
    ASSERT_EQ(storeIsDatabase(), GetParam() == Home::Database);
    ASSERT_TRUE(openStore());
}

void TwoHomesTest::TearDown()
{
    resetStore();
    PosTest::TearDown();
}
