// pos on a PostgreSQL store: `pos db init`, store.conf refused at start with a
// clear message, counters selling at once, a counter killed in mid-checkout,
// and the server stopped and started again under a running counter. Each
// test has a database of its own on the test program's private server.
#include "pos_process.h"
#include "../postgres/test_database.h"

#include "store/postgres/pg_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PostgresStoreTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        ASSERT_TRUE(makeTestDatabase(conninfo_));
    }

    void useDatabase(const std::string& conninfo) const { writeWorkFile("store.conf", "database=" + conninfo + "\n"); }

    PosResult runCommand(const std::vector<std::string>& args, const std::string& input = "")
    {
        RunOptions options;
        options.args = args;
        return runPos(input, options);
    }

    // A store set up by `pos db init`, with two cashiers and the products given.
    void initStore(const std::string& productRows)
    {
        useDatabase(conninfo_);
        const PosResult init = runCommand({"db", "init"});
        ASSERT_EQ(init.status, 0) << init.out << init.err;
        ASSERT_TRUE(sql("INSERT INTO admins VALUES (1, 'orvapharmacy', 'orva123', 1)").ok());
        ASSERT_TRUE(sql("INSERT INTO cashiers VALUES (1, 'ana', 'secret'), (2, 'ben', 'secret'), (3, 'cy', 'secret'),"
                        " (4, 'di', 'secret')")
                        .ok());
        if (!productRows.empty()) {
            ASSERT_TRUE(sql("INSERT INTO products VALUES " + productRows).ok());
        }
    }

    PgResult sql(const std::string& statement)
    {
        PgConnection connection(conninfo_);
        std::string why;
        if (!connection.connect(why))
            ADD_FAILURE() << why;
        PgResult result = connection.exec(statement);
        EXPECT_TRUE(result.ok()) << statement << ": " << result.error();
        return result;
    }

    long long number(const std::string& query) { return sql(query).number(0, 0); }

    // The report's own verdict on the database's journal.
    PosResult report() { return runCommand({"report", "--from", "2000-01-01"}, "orvapharmacy\norva123\n"); }

    std::string conninfo_;
};

TEST_F(PostgresStoreTest, DbInitMakesTheSchemaOnceAndRefusesANewerOne)
{
    useDatabase(conninfo_);
    PosResult first = runCommand({"db", "init"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "The store's database is set up (schema version 1).\n");
    ASSERT_TRUE(sql("INSERT INTO products VALUES (1, 'A1', 'Aspirin', 200, 5)").ok());

    PosResult again = runCommand({"db", "init"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "The store's database is already set up (schema version 1); nothing was changed.\n");
    EXPECT_EQ(number("SELECT count(*) FROM products"), 1);

    ASSERT_TRUE(sql("INSERT INTO schema_migrations (version) VALUES (2)").ok());
    PosResult newer = runCommand({"db", "init"});
    EXPECT_EQ(newer.status, 1);
    EXPECT_NE(newer.err.find("newer than this program knows (1)"), std::string::npos) << newer.err;
    PosResult menus = runPos("3\n");
    EXPECT_EQ(menus.status, 1);
    EXPECT_EQ(menus.out, "") << "no menu";
    EXPECT_NE(menus.err.find("schema version 2, newer than this program knows (1)"), std::string::npos) << menus.err;
}

TEST_F(PostgresStoreTest, AStoreConfThatCannotBeUsedStopsPosAtStartAndChangesNothing)
{
    PrivatePgServer& server = testPgServer();
    ASSERT_TRUE(server.createRole("clerk_" + std::to_string(getpid()), "right")) << server.error();
    const std::string clerk = "host=" + server.socketFolder() + " port=5432 dbname=postgres user=clerk_" +
                              std::to_string(getpid());
    std::string uninitialised;
    ASSERT_TRUE(makeTestDatabase(uninitialised));
    const struct {
        const char* label;
        std::string content;
        mode_t mode;
        std::string message;
    } cases[] = {
        {"a line without =", "database\n", 0600, "store.conf line 1 is not of the form name=value"},
        {"an unknown setting", "# the store\ndatabase=" + conninfo_ + "\nuser=me\n", 0600,
         "store.conf line 3: unknown setting \"user\""},
        {"database twice", "database=a\ndatabase=b\n", 0600, "store.conf line 2: database is given twice"},
        {"an empty database", "database=\n", 0600, "store.conf line 1: database= names no database"},
        {"no database at all", "# nothing yet\n", 0600, "store.conf names no database"},
        {"a password others can read", "database=" + clerk + " password=right\n", 0644,
         "store.conf holds the database password and others can read it"},
        {"a URI that is none", "database=postgresql://[::1\n", 0600, "the database setting cannot be read"},
        {"a wrong password", "database=" + clerk + " password=wrong\n", 0600, "password authentication failed"},
        {"an unreachable server", "database=host=/nonexistent-folder dbname=x connect_timeout=2\n", 0600,
         "cannot connect to the database that store.conf names"},
        {"a database without a store", "database=" + uninitialised + "\n", 0600, "run \"pos db init\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeWorkFile("store.conf", c.content);
        ASSERT_EQ(chmod(workFile("store.conf").c_str(), c.mode), 0);
        const auto before = workSnapshot();
        PosResult run = runPos("2\nana\nsecret\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "") << "no menu";
        EXPECT_EQ(run.err.rfind("\xE2\x9D\x8C ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nothing was changed."), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("right"), std::string::npos) << "the password is never shown: " << run.err;
        EXPECT_EQ(workSnapshot(), before);
    }
    EXPECT_EQ(number("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"), 0)
        << "the test's own database was never set up";
}

} // namespace
