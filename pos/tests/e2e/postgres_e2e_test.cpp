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

#include <filesystem>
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
        // The base SetUp makes the folders that the later steps write into, so it has to come
        // first.
        PosProcessTest::SetUp();
        installRecordingTools();
        // googletest skips the test body when SetUp fails fatally, so no test runs without a
        // database of its own.
        ASSERT_TRUE(makeTestDatabase(conninfo_));
    }

    // store.conf is what points pos at a database. Without it pos keeps its store in text files,
    // which the dialogue test relies on for its first run.
    void useDatabase(const std::string& conninfo) const { writeWorkFile("store.conf", "database=" + conninfo + "\n"); }

    // Only the arguments differ from a default run. The input defaults to nothing, so a command
    // that asked for input would meet end of input.
    PosResult runCommand(const std::vector<std::string>& args, const std::string& input = "")
    {
        RunOptions options;
        options.args = args;
        return runPos(input, options);
    }

    // A store set up by `pos db init`, with two cashiers and the products given.
    void initStore(const std::string& productRows)
    {
        // The order matters: the schema exists only after `db init`, and the rows below go
        // straight into its tables.
        useDatabase(conninfo_);
        const PosResult init = runCommand({"db", "init"});
        ASSERT_EQ(init.status, 0) << init.out << init.err;
        // The admin row's login is the one that report() types.
        ASSERT_TRUE(sql("INSERT INTO admins VALUES (1, 'orvapharmacy', 'orva123', 1)").ok());
        // Four cashiers, one for each counter in the concurrency test.
        ASSERT_TRUE(sql("INSERT INTO cashiers VALUES (1, 'ana', 'secret'), (2, 'ben', 'secret'), (3, 'cy', 'secret'),"
                        " (4, 'di', 'secret')")
                        .ok());
        // The rows are a ready VALUES list such as "(1, 'A1', 'Aspirin', 200, 5)". An empty string
        // inserts no products.
        if (!productRows.empty()) {
            ASSERT_TRUE(sql("INSERT INTO products VALUES " + productRows).ok());
        }
    }

    // Goes to the database directly, past pos, so a test can both prepare a state and check what
    // pos left.
    PgResult sql(const std::string& statement) { return runTestSql(conninfo_, statement); }

    // The first column of the first row as an integer, as for a count(*).
    long long number(const std::string& query) { return sql(query).number(0, 0); }

    // The report's own verdict on the database's journal.
    PosResult report() { return runCommand({"report", "--from", "2000-01-01"}, "orvapharmacy\norva123\n"); }

    // Filled in SetUp by makeTestDatabase, and written into store.conf by useDatabase.
    std::string conninfo_;
};

TEST_F(PostgresStoreTest, DbInitMakesTheSchemaOnceAndRefusesANewerOne)
{
    useDatabase(conninfo_);
    PosResult first = runCommand({"db", "init"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "The store's database is set up (schema version 2).\n");
    ASSERT_TRUE(sql("INSERT INTO products VALUES (1, 'A1', 'Aspirin', 200, 5)").ok());

    PosResult again = runCommand({"db", "init"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "The store's database is already set up (schema version 2); nothing was changed.\n");
    EXPECT_EQ(number("SELECT count(*) FROM products"), 1);

    // A migration row above what pos knows makes the database look newer than the program.
    ASSERT_TRUE(sql("INSERT INTO schema_migrations (version) VALUES (3)").ok());
    PosResult newer = runCommand({"db", "init"});
    EXPECT_EQ(newer.status, 1);
    EXPECT_NE(newer.err.find("newer than this program knows (2)"), std::string::npos) << newer.err;
    // A plain start must refuse as well, before it shows any menu.
    PosResult menus = runPos("3\n");
    EXPECT_EQ(menus.status, 1);
    EXPECT_EQ(menus.out, "") << "no menu";
    EXPECT_NE(menus.err.find("schema version 3, newer than this program knows (2)"), std::string::npos) << menus.err;
}

// A database of the first schema (before lots) with a store in it: pos
// refuses it until `pos db init` brings it up to date, which keeps the store.
TEST_F(PostgresStoreTest, AStoreOfTheFirstSchemaIsBroughtUpToDateByDbInitAndKeepsItsStore)
{
    // A stock of 5, at 200 a unit.
    initStore("(1, 'A1', 'Aspirin', 200, 5)");
    // Two sales recorded in it, whose lines then knew nothing of their sale's place and day.
    for (int sale = 0; sale < 2; ++sale) {
        // A login, two units of A1, a checkout paying 10, then out. Each sale takes 2 units, so 5
        // − 2 − 2 leaves the stock of 1 that is checked after the migration.
        const PosResult sold = runPos(typed({"2", "ana", "secret", "1", "A1", "2", "2", "10", "3", "3"}));
        ASSERT_EQ(sold.status, 0) << sold.out << sold.err;
    }
    ASSERT_EQ(number("SELECT count(*) FROM sales"), 2);
    // Dropping what schema version 2 added, with its migration row, turns the store back into one
    // of the first schema with its two sales still in it.
    ASSERT_TRUE(sql("DROP TABLE lots, stock_log").ok());
    ASSERT_TRUE(sql("ALTER TABLE sale_items DROP COLUMN seq, DROP COLUMN sold_on").ok());
    ASSERT_TRUE(sql("DELETE FROM schema_migrations WHERE version = 2").ok());

    PosResult refused = runPos("3\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "") << "no menu";
    EXPECT_NE(refused.err.find("schema version 1, older than this program's 2: run \"pos db init\""),
              std::string::npos)
        << refused.err;

    PosResult init = runCommand({"db", "init"});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out,
              "The store's database is brought up to date (schema version 2; it was 1). What it held is kept.\n");
    // The migration leaves the lots table empty rather than inventing lots, and it keeps the
    // product stock as it was.
    EXPECT_EQ(number("SELECT count(*) FROM lots"), 0);
    EXPECT_EQ(number("SELECT stock FROM products WHERE barcode = 'A1'"), 1);
    // Each migrated sale line gets back its sale's seq and sold_on. There is one line per sale, so
    // two rows join.
    EXPECT_EQ(number("SELECT count(*) FROM sale_items i JOIN sales s ON s.receipt = i.receipt"
                     " WHERE i.seq = s.seq AND i.sold_on = s.sold_on"),
              2);
    PosResult menus = runPos("3\n");
    EXPECT_EQ(menus.status, 0) << menus.err;
    // The report must still find both old sales in an intact journal.
    const PosResult owner = report();
    EXPECT_EQ(owner.status, 0) << owner.out << owner.err;
    EXPECT_NE(owner.out.find("journal intact: 2 sales\n"), std::string::npos) << owner.out;
    EXPECT_NE(owner.out.find("Aspirin"), std::string::npos) << owner.out;
}

TEST_F(PostgresStoreTest, AStoreConfThatCannotBeUsedStopsPosAtStartAndChangesNothing)
{
    // A role with the password "right" on the private server lets the password cases reach a real
    // login. The pid keeps the role name apart from other test programs on that server.
    PrivatePgServer& server = testPgServer();
    ASSERT_TRUE(server.createRole("clerk_" + std::to_string(getpid()), "right")) << server.error();
    const std::string clerk = "host=" + server.socketFolder() + " port=5432 dbname=postgres user=clerk_" +
                              std::to_string(getpid());
    // A database that is made but never initialised, for the last case.
    std::string uninitialised;
    ASSERT_TRUE(makeTestDatabase(uninitialised));
    // content is written as store.conf with the file mode `mode`, and message is a part of what
    // pos must print on standard error.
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
        // The mode is set after writing, so each case gets its own permissions: 0644 only for the
        // file that others can read.
        ASSERT_EQ(chmod(workFile("store.conf").c_str(), c.mode), 0);
        // The work folder before the run, to prove that pos wrote nothing there.
        const auto before = workSnapshot();
        // A cashier login, which pos must never reach.
        PosResult run = runPos("2\nana\nsecret\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "") << "no menu";
        // Standard error must begin with the error marker bytes and a blank.
        EXPECT_EQ(run.err.rfind("\xE2\x9D\x8C ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nothing was changed."), std::string::npos) << run.err;
        // The role's password is the word "right", so no message may contain that word at all.
        EXPECT_EQ(run.err.find("right"), std::string::npos) << "the password is never shown: " << run.err;
        EXPECT_EQ(workSnapshot(), before);
    }
    // The unknown-setting case names the test's own database, yet pos stops before it creates
    // anything there.
    EXPECT_EQ(number("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"), 0)
        << "the test's own database was never set up";
}

// Centavos of an amount as a receipt or the report shows it ("1,234.50").
long long centavosOf(const std::string& amount)
{
    // Every digit is taken and the comma and the point are skipped, so "1,234.50" gives 123450
    // centavos. Amounts are read as written, with two decimals.
    long long value = 0;
    for (char c : amount) {
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
    }
    return value;
}

TEST_F(PostgresStoreTest, FourCountersSellingAtOnceNeverOversellAndShareOneGaplessChain)
{
    // There are 80 units of each of three products, 240 in all, against 400 attempts of one or two
    // units each (600 asked for), so the stock must run out partway through.
    constexpr int COUNTERS = 4, ATTEMPTS = 100, STOCK = 80;
    ASSERT_NO_FATAL_FAILURE(initStore("(1, 'A1', 'Aspirin', 100, 80), (2, 'B2', 'Bandage', 250, 80),"
                                      " (3, 'C3', 'Cetirizine', 75, 80)"));
    // The four cashiers that initStore inserted.
    const char* const names[COUNTERS] = {"ana", "ben", "cy", "di"};
    const char* const barcodes[] = {"A1", "B2", "C3"};
    PosResult runs[COUNTERS];
    std::vector<std::thread> counters;
    for (int c = 0; c < COUNTERS; ++c) {
        // Each thread builds one long input: a login, then for each attempt a scan, a quantity, a
        // checkout and a cash payment of 100.
        counters.emplace_back([&, c] {
            std::vector<std::string> lines{"2", names[c], "secret"};
            for (int sale = 0; sale < ATTEMPTS; ++sale) {
                // One or two units of one product; once it is sold out the
                // scan is refused and the checkout finds an empty cart.
                lines.insert(lines.end(), {"1", barcodes[(sale + c) % 3], std::to_string(1 + sale % 2), "2", "100"});
            }
            // The closing choices leave the menus, so pos ends on its own.
            lines.insert(lines.end(), {"3", "3"});
            RunOptions slow;
            // Four runs of 100 checkouts each against one database need far more time than the
            // default timeout.
            slow.timeout = 300s;
            // runs[c] is written only by its own thread and is read only after every join.
            runs[c] = runPos(typed(lines), slow);
        });
    }
    for (std::thread& t : counters)
        t.join();

    size_t sold = 0;
    for (const PosResult& run : runs) {
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // No run may show a message containing "Cannot", such as a failure to reach the database
        // or to record in it.
        EXPECT_EQ(countOf(run.out, "Cannot"), 0u) << run.out;
        // There is one "Receipt saved as receipt" for each sale that went through.
        sold += countOf(run.out, "Receipt saved as receipt");
    }
    // Each counter made only 100 attempts, so more than 100 sales means more than one counter
    // sold.
    ASSERT_GT(sold, 100u) << "the counters sold at once";
    // Fewer than 400 sales proves that some attempts were refused for stock.
    ASSERT_LT(sold, static_cast<size_t>(COUNTERS * ATTEMPTS)) << "the stock ran out under them";

    // Every sale once, numbered 1..N without gap, each with its receipt in the
    // database and the printer's copy in the folder.
    EXPECT_EQ(number("SELECT count(*) FROM sales"), static_cast<long long>(sold));
    // Together, the count, the distinct count, a minimum of 1 and a maximum of N mean that
    // receipts 1..N each appear once.
    EXPECT_EQ(number("SELECT count(DISTINCT receipt) FROM sales"), static_cast<long long>(sold));
    EXPECT_EQ(number("SELECT min(receipt) FROM sales"), 1);
    EXPECT_EQ(number("SELECT max(receipt) FROM sales"), static_cast<long long>(sold));
    // Every sale has a stored receipt text.
    EXPECT_EQ(number("SELECT count(*) FROM sales s JOIN receipts r ON r.number = s.receipt"),
              static_cast<long long>(sold));
    long long receiptTotals = 0;
    // Matches the receipt's TOTAL line: the currency sign bytes, then the amount.
    const std::regex totalLine("\nTOTAL +\xE2\x82\xB1([0-9.,]+)\n");
    for (size_t n = 1; n <= sold; ++n) {
        char name[32];
        // Receipt 7 is the file receipt0007.txt.
        std::snprintf(name, sizeof name, "receipt%04zu.txt", n);
        ASSERT_TRUE(workFileExists(name)) << name;
        const std::string text = readWorkBytes(name);
        // The printed copy and the stored text must be the same byte for byte.
        EXPECT_EQ(text, sql("SELECT text FROM receipts WHERE number = " + std::to_string(n)).text(0, 0)) << name;
        std::smatch total;
        ASSERT_TRUE(std::regex_search(text, total, totalLine)) << text;
        receiptTotals += centavosOf(total[1]);
    }

    // No stock below zero, and what is left is the start less what was sold.
    const PgResult stock = sql("SELECT p.barcode, p.stock, COALESCE(SUM(i.quantity), 0) FROM products p"
                               " LEFT JOIN sale_items i ON i.barcode = p.barcode GROUP BY p.barcode, p.stock");
    // One row per product. The LEFT JOIN and COALESCE give 0 sold for a product that was never
    // sold.
    ASSERT_EQ(stock.rows(), 3);
    for (int row = 0; row < stock.rows(); ++row) {
        SCOPED_TRACE(stock.text(row, 0));
        EXPECT_GE(stock.number(row, 1), 0);
        // For example, a start of 80 with 57 sold must leave 23.
        EXPECT_EQ(stock.number(row, 1), STOCK - stock.number(row, 2));
    }

    // One chain in commit order, and the report's totals are the receipts'.
    const PosResult owner = report();
    ASSERT_EQ(owner.status, 0) << owner.out << owner.err;
    EXPECT_NE(owner.out.find("journal intact: " + std::to_string(sold) + " sales\n"), std::string::npos) << owner.out;
    std::smatch total;
    // The report's TOTAL line holds the number of sales, then the amount.
    ASSERT_TRUE(std::regex_search(owner.out, total, std::regex("\nTOTAL +([0-9]+) +([0-9.,]+) "))) << owner.out;
    EXPECT_EQ(std::stoul(total[1]), sold);
    EXPECT_EQ(centavosOf(total[2]), receiptTotals);
    // The report must say nothing about receipt files.
    EXPECT_EQ(countOf(owner.out, "receipt files"), 0u) << owner.out;
}

// pos run with a pipe for its input, so that a test can type a line, wait
// for what pos shows, do something to the world, and type on.
class LivePos {
public:
    // Both pipes are close-on-exec, so pos does not inherit the test's ends. dup2 clears that flag
    // on the standard handles it installs.
    LivePos(const std::string& folder, const std::vector<std::string>& environment)
    {
        int in[2], out[2];
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        // The environment array is built before fork, so the child needs only its copies of these
        // pointers for execve.
        std::vector<char*> env;
        for (const std::string& entry : environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        env.push_back(nullptr);
        // pos starts with no arguments and goes into its menus.
        char* argv[] = {const_cast<char*>(posBinary()), nullptr};
        pid_ = fork();
        if (pid_ == 0) {
            // The child exits with 126 when it cannot enter the folder and 127 when pos cannot be
            // run. waitFor then reports either as pos ending early.
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // Standard error goes into the same pipe, so shown interleaves both streams in the
            // order they were written.
            dup2(out[1], STDERR_FILENO);
            execve(argv[0], argv, env.data());
            _exit(127);
        }
        // The parent closes the child's ends. Once pos exits no writer is left, and a read on
        // output_ returns 0.
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    ~LivePos()
    {
        // A test that fails early still kills and reaps its pos. pid_ is -1 after finish, so that
        // case is left alone.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(input_);
        close(output_);
    }

    void type(const std::string& line)
    {
        const std::string text = line + "\n";
        // Each line goes out as one write of the line and its newline. A short write fails the
        // test.
        EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads until `text` has been shown `times` times in all; false (with
    // what was shown) when pos ends or a minute passes first.
    ::testing::AssertionResult waitFor(const std::string& text, size_t times = 1)
    {
        // The minute counts for the whole call, not for each read.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        // shown holds everything since the start, so times counts all showings, such as a menu
        // shown for the second time.
        while (countOf(shown, text) < times) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{output_, POLLIN, 0};
            // A poll that times out or fails ends the wait with what was seen so far.
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return ::testing::AssertionFailure() << "\"" << text << "\" not shown; pos showed:\n" << shown;
            char buffer[4096];
            const ssize_t n = read(output_, buffer, sizeof buffer);
            // A read of 0 is end of file: pos has closed its output, as a rule by ending.
            if (n <= 0)
                return ::testing::AssertionFailure() << "pos ended before \"" << text << "\"; it showed:\n" << shown;
            shown.append(buffer, static_cast<size_t>(n));
        }
        return ::testing::AssertionSuccess();
    }

    // Its exit status once its input ends.
    int finish()
    {
        // Closing the input gives pos end of file. The -1 marks the descriptor as closed.
        close(input_);
        input_ = -1;
        char buffer[4096];
        // Everything pos still writes is read until end of file, so a full pipe cannot block pos
        // before it exits.
        for (ssize_t n; (n = read(output_, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // -1 when a signal ended pos instead of an exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Standard output and standard error together, as far as they have been read.
    std::string shown;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

TEST_F(PostgresStoreTest, AServerStoppedUnderARunningCounterCostsNoSaleAndNoCart)
{
    // A stock of 10, at 200 a unit.
    ASSERT_NO_FATAL_FAILURE(initStore("(1, 'A1', 'Aspirin', 200, 10)"));
    PrivatePgServer& server = testPgServer();
    LivePos counter(work(), programEnvironment());
    // A login, then three units of A1 into the cart. The cashier menu is shown after the login and
    // again after the scan.
    for (const char* line : {"2", "ana", "secret", "1", "A1", "3"})
        counter.type(line);
    // Waiting here makes sure the cart is built before the server stops.
    ASSERT_TRUE(counter.waitFor("=== CASHIER MENU ===", 2));

    // Gone before the checkout: the cart is checked against nothing, and kept.
    ASSERT_TRUE(server.stop("fast")) << server.error();
    counter.type("2");
    ASSERT_TRUE(counter.waitFor("=== CASHIER MENU ===", 3));
    EXPECT_NE(counter.shown.find("\xE2\x9D\x8C Cannot reach the store's database: "), std::string::npos) << counter.shown;
    // The server is restarted before the next step, so only the chosen moment finds it gone.
    ASSERT_TRUE(server.start()) << server.error();

    // Gone between the cash and the record: nothing recorded, the cart kept.
    counter.type("2");
    // The checkout reaches the cash prompt while the server is still up. The stop falls between
    // this prompt and the cash.
    ASSERT_TRUE(counter.waitFor("Enter cash amount: "));
    ASSERT_TRUE(server.stop("fast")) << server.error();
    counter.type("10");
    ASSERT_TRUE(counter.waitFor("=== CASHIER MENU ===", 4));
    EXPECT_NE(counter.shown.find("\xE2\x9D\x8C Cannot record the sale in the store's database: "), std::string::npos)
        << counter.shown;
    EXPECT_NE(counter.shown.find("Nothing was recorded; the cart is kept, try again."), std::string::npos);
    ASSERT_TRUE(server.start()) << server.error();
    // Nothing of the failed attempts reached the database: there is no sale, and the stock is
    // still 10.
    EXPECT_EQ(number("SELECT count(*) FROM sales"), 0);
    EXPECT_EQ(number("SELECT stock FROM products"), 10);

    // Back: the same cart goes through once.
    counter.type("2");
    // The second cash prompt of this run.
    ASSERT_TRUE(counter.waitFor("Enter cash amount: ", 2));
    counter.type("10");
    ASSERT_TRUE(counter.waitFor("Receipt saved as receipt0001.txt"));
    // Three units at 200 centavos each make P6.00, and the stock drops from 10 to 7.
    EXPECT_NE(counter.shown.find("Total: P6.00"), std::string::npos) << counter.shown;
    // Two choices leave the menus. finish then closes the input and returns pos's exit status.
    counter.type("3");
    counter.type("3");
    EXPECT_EQ(counter.finish(), 0) << counter.shown;
    EXPECT_EQ(number("SELECT count(*) FROM sales"), 1);
    EXPECT_EQ(number("SELECT stock FROM products"), 7);
    EXPECT_TRUE(workFileExists("receipt0001.txt"));
}

// Two counters with the last units in date of a lot in their carts finish
// at once: one sale goes through, the other cashier is told how many units
// are in date and how many expired, and keeps the cart.
TEST_F(PostgresStoreTest, TwoCountersFinishingWithTheLastUnitsOfALotAtOnceSellThemOnce)
{
    // A stock of 6, held in the two lots below.
    ASSERT_NO_FATAL_FAILURE(initStore("(1, 'AMX', 'Amoxicillin', 1200, 6)"));
    // OLD is expired and holds 2. NEW holds 4 units in date, the only units that may be sold.
    ASSERT_TRUE(sql("INSERT INTO lots VALUES ('AMX', 'OLD', '2000-01-31', 2), ('AMX', 'NEW', '2099-12-31', 4)").ok());
    LivePos ana(work(), programEnvironment()), ben(work(), programEnvironment());
    // Each counter puts three units in its cart and goes to checkout. Both wait at the cash
    // prompt, so the two payments are typed at nearly the same moment.
    for (auto [counter, cashier] : {std::pair{&ana, "ana"}, std::pair{&ben, "ben"}}) {
        for (const char* line : {"2", cashier, "secret", "1", "AMX", "3", "2"})
            counter->type(line);
        ASSERT_TRUE(counter->waitFor("Enter cash amount: ")) << cashier;
    }
    // Each cart costs 3 × 1200 = 3600 centavos, which is P36.00 and within the 50 paid.
    ana.type("50");
    ben.type("50");
    // The third menu follows the checkout, whether it sold or was refused.
    ASSERT_TRUE(ana.waitFor("=== CASHIER MENU ===", 3));
    ASSERT_TRUE(ben.waitFor("=== CASHIER MENU ===", 3));
    const std::string refusal =
        "\xE2\x9D\x8C Not enough stock in date for Amoxicillin! (In date: 1, expired: 2; expired units are never sold)";
    // The database decides which counter wins, and the test picks the one that shows receipt0001.
    LivePos& sold = ana.shown.find("Receipt saved as receipt0001.txt") != std::string::npos ? ana : ben;
    LivePos& refused = &sold == &ana ? ben : ana;
    EXPECT_NE(sold.shown.find("Receipt saved as receipt0001.txt"), std::string::npos) << sold.shown;
    EXPECT_NE(refused.shown.find(refusal), std::string::npos) << refused.shown;
    EXPECT_EQ(number("SELECT count(*) FROM sales"), 1);
    // Three of NEW's four units are sold and 1 is left, the "In date: 1" of the refusal.
    EXPECT_EQ(number("SELECT quantity FROM lots WHERE code = 'NEW'"), 1);
    EXPECT_EQ(number("SELECT quantity FROM lots WHERE code = 'OLD'"), 2) << "expired units are never sold";
    // 6 − 3 = 3.
    EXPECT_EQ(number("SELECT stock FROM products"), 3);

    // The cart is kept: finishing again is refused again, and nothing is recorded.
    refused.type("2");
    refused.type("50");
    ASSERT_TRUE(refused.waitFor("=== CASHIER MENU ===", 4));
    EXPECT_EQ(countOf(refused.shown, refusal), 2u) << refused.shown;
    for (LivePos* counter : {&ana, &ben}) {
        counter->type("3");
        counter->type("3");
        EXPECT_EQ(counter->finish(), 0) << counter->shown;
    }
    EXPECT_EQ(number("SELECT count(*) FROM sales"), 1);
    // NEW's single unit is still the smallest lot.
    EXPECT_EQ(number("SELECT min(quantity) FROM lots"), 1);
}

TEST_F(PostgresStoreTest, ACounterKilledAtAnyStepOfACheckoutLeavesTheWholeSaleOrNone)
{
    // A1 has 50 at 200 a unit, and B2 has 20 at 350.
    ASSERT_NO_FATAL_FAILURE(initStore("(1, 'A1', 'Aspirin', 200, 50), (2, 'B2', 'Bandage', 350, 20)"));
    // Three units of A1 and two of B2, paid with 20 against 3 × 200 + 2 × 350 = 1300 centavos.
    const std::string checkout =
        typed({"2", "ana", "secret", "1", "A1", "3", "1", "B2", "2", "2", "20", "3", "3"});
    // Sets the extra environment for one run only and clears it afterwards, so later runs,
    // report() among them, see none of it.
    auto run = [&](const std::vector<std::string>& environment) {
        setProgramEnvironment(environment);
        PosResult result = runPos(checkout);
        setProgramEnvironment({});
        return result;
    };
    // The steps of one checkout, from the test build's step log.
    const std::string log = home() + "/steps.log";
    // This run completes and records sale 1, and it writes the name of each step it passes into
    // the log.
    ASSERT_EQ(run({"POS_STEP_LOG=" + log}).status, 0);
    const std::vector<std::string> steps = splitLines(readFile(log));
    ASSERT_NE(std::find(steps.begin(), steps.end(), "db-sale-ready"), steps.end()) << readFile(log);
    ASSERT_NE(std::find(steps.begin(), steps.end(), "db-sale-committed"), steps.end()) << readFile(log);

    // The sales recorded so far. The logging run recorded the first.
    long long recorded = 1;
    for (std::string step : steps) {
        // A receipt's step names the number this checkout gets.
        char receipt[32];
        // The names in the log carry the logging run's receipt number. The next checkout gets
        // recorded + 1, so after one sale a name becomes receipt0002.
        std::snprintf(receipt, sizeof receipt, "receipt%04d", static_cast<int>(recorded + 1));
        step = std::regex_replace(step, std::regex("receipt[0-9]{4}"), receipt);
        SCOPED_TRACE("killed at " + step);
        const PosResult killed = run({"POS_STOP_AT=" + step});
        EXPECT_EQ(killed.status, -1) << "pos reached the step and was killed there";
        const long long sales = number("SELECT count(*) FROM sales");
        // A kill before the commit leaves the count as it was. A kill after the commit adds
        // exactly one sale.
        EXPECT_TRUE(sales == recorded || sales == recorded + 1) << sales;
        // The next pass compares against the count that this kill left.
        recorded = sales;
        // Whatever is recorded is whole: a receipt, its lines, its stock and the head.
        EXPECT_EQ(number("SELECT count(*) FROM receipts"), sales);
        // Two lines per sale, one each for A1 and B2, and each sale takes 3 of A1 and 2 of B2.
        // After 3 sales, 41 and 14 are left.
        EXPECT_EQ(number("SELECT count(*) FROM sale_items"), 2 * sales);
        EXPECT_EQ(number("SELECT sales FROM store_head"), sales);
        EXPECT_EQ(number("SELECT stock FROM products WHERE barcode = 'A1'"), 50 - 3 * sales);
        EXPECT_EQ(number("SELECT stock FROM products WHERE barcode = 'B2'"), 20 - 2 * sales);
    }
    // And the next checkout goes on from there, on one intact chain.
    const PosResult next = run({});
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    char name[64];
    std::snprintf(name, sizeof name, "Receipt saved as receipt%04d.txt", static_cast<int>(recorded + 1));
    EXPECT_NE(next.out.find(name), std::string::npos) << next.out;
    const PosResult owner = report();
    EXPECT_NE(owner.out.find("journal intact: " + std::to_string(recorded + 1) + " sales\n"), std::string::npos)
        << owner.out << owner.err;
}

// Times of day as the activity log and receipts show them, which follow the clock.
std::string withoutTimes(const std::string& text)
{
    // A clock time followed by ten characters of digits and slashes becomes TIME, and each DATE
    // line loses its value, so runs made at different moments compare equal.
    return std::regex_replace(std::regex_replace(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9/]{10}"), "TIME"),
                              std::regex("DATE: [^\n]*\n"), "DATE:\n");
}

TEST_F(PostgresStoreTest, AStoreMadeThroughTheMenusShowsTheSameDialogueOnTheDatabaseAsInTextFiles)
{
    // A day from nothing: the first start, an admin's products and accounts,
    // two sales (one refused for stock), a deletion, the log.
    const std::vector<std::string> day = {
        "1", texts::masterUser, texts::masterPassword,                     //
        "1", "A1", "Aspirin", "2.50", "5",                                 //
        "1", "B2", "Bandage", "3.75", "10",                                //
        "1", "A1", "Aspirin", "2.50", "3",                                 // stock added
        "1", "C3", "Cotton", "1.00", "1",                                  //
        "2", "C3",                                                         //
        "4", "amy", "pw2", "7", "ana", "secret", "7", "ben", "pw,3",       //
        "3", "6", "8", "11",                                               //
        "2", "ana", "secret",                                              //
        "1", "A1", "9", "1", "A1", "2", "1", "B2", "4", "2", "50",         // 9 is more than the 8 there
        "1", "A1", "7", "2", "20",                                         // only 6 left: refused
        "3",                                                               //
        "1", texts::masterUser, texts::masterPassword, "3", "10", "11", "3"};
    // The first run has no store.conf, so pos keeps the store in text files in the work folder.
    const PosResult text = runPos(typed(day));
    ASSERT_EQ(text.status, 0) << text.err;
    // Kept for the comparison before the folder is emptied.
    const std::string textReceipt = readWorkFile("receipt0001.txt");
    ASSERT_TRUE(workFileExists("products.txt")) << text.out;
    // The folder is emptied so that the database run starts from nothing, as the first run did.
    for (const auto& entry : std::filesystem::directory_iterator(work()))
        std::filesystem::remove_all(entry.path());

    // The same input again, now on the test's initialised database.
    useDatabase(conninfo_);
    ASSERT_EQ(runCommand({"db", "init"}).status, 0);
    const PosResult database = runPos(typed(day));
    ASSERT_EQ(database.status, 0) << database.err;
    // Standard error must match exactly, and the output and the receipt must match apart from the
    // times.
    EXPECT_EQ(database.err, text.err);
    EXPECT_EQ(withoutTimes(database.out), withoutTimes(text.out));
    // A1 holds 5 + 3 = 8, so 9 is refused. Selling 2 leaves 6, so 7 is refused.
    EXPECT_NE(text.out.find("Not enough stock available! (Current: 6)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("ana - Logged IN at"), std::string::npos) << text.out;
    EXPECT_EQ(withoutTimes(readWorkFile("receipt0001.txt")), withoutTimes(textReceipt));
    // Beside store.conf there is only the printed receipt: the database run writes no product or
    // account files.
    EXPECT_EQ(workSnapshot().size(), 2u) << "store.conf and the receipt: nothing else in the folder";
    // In position order, A1 has 8 − 2 = 6 and B2 has 10 − 4 = 6. C3 was deleted.
    EXPECT_EQ(sql("SELECT string_agg(barcode || ',' || stock, ' ' ORDER BY position) FROM products").text(0, 0),
              "A1,6 B2,6");
}

} // namespace
