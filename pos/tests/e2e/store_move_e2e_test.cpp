// Moving a store into the database and back out: `pos db import` of a text
// store made by running pos, `pos db export` of it into a new folder (the
// same files, byte for byte), and the refusals of both, each of which
// leaves the database and the folders as they were.
#include "pos_process.h"
#include "../postgres/test_database.h"

#include "store/postgres/pg_connection.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string ADMIN_CREDENTIALS = "orvapharmacy\norva123\n";

class StoreMoveTest : public PosProcessTest {
protected:
    // The base SetUp runs first because work() and home() come from it; a fatal failure in
    // makeTestDatabase ends the test before any pos run. exported_ sits beside the store folder,
    // not inside it, so `diff -r` can compare the two as peers.
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        ASSERT_TRUE(makeTestDatabase(conninfo_));
        exported_ = work() + "-exported";
    }

    // The error_code overload keeps remove_all from throwing when exported_ was never made, as in
    // the refusal tests.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(exported_, ignored);
        PosProcessTest::TearDown();
    }

    // Runs pos with command-line arguments such as {"db", "import"} and feeds `input` as standard
    // input, instead of typing menu choices.
    PosResult runCommand(const std::vector<std::string>& args, const std::string& input = "")
    {
        RunOptions options;
        options.args = args;
        return runPos(input, options);
    }

    // A store made the way a pharmacy makes one: the master admin adds
    // products, an admin and two cashiers; the cashiers sell; all logged.
    void makeTextStoreByRunningPos()
    {
        // The master admin logs in, adds three products, adds admin amy with option 4 and cashiers
        // ana and ben with option 7, then 11 logs out and 3 quits. This gives the 3 products, 2
        // cashiers and 2 admins the import later reports.
        PosResult admin = runPos(typed({"1", "orvapharmacy", "orva123",           //
                                        "1", "A1", "Aspirin", "2.35", "100",       //
                                        "1", "B2", "Vitamin C", "12.50", "40",     //
                                        "1", "C3", "Cough Syrup", "149.99", "9",   //
                                        "4", "amy", "pw2",                         //
                                        "7", "ana", "secret", "7", "ben", "s3cr3t", //
                                        "11", "3"}));
        ASSERT_EQ(admin.status, 0) << admin.out;
        const std::vector<std::vector<std::string>> sales = {
            {"2", "ana", "secret", "1", "A1", "3", "1", "B2", "1", "2", "100", "3", "3"},
            {"2", "ben", "s3cr3t", "1", "C3", "2", "2", "500", "3", "3"},
            {"2", "ana", "secret", "1", "B2", "7", "1", "A1", "2", "2", "1000", "3", "3"},
        };
        for (const auto& sale : sales)
            ASSERT_EQ(runPos(typed(sale)).status, 0);
        ASSERT_TRUE(workFileExists("sales_journal.jsonl"));
        ASSERT_TRUE(workFileExists("receipt0003.txt"));
        ASSERT_TRUE(workFileExists("cashier_logs.txt"));
    }

    void useDatabase() const { writeWorkFile("store.conf", "database=" + conninfo_ + "\n"); }

    void initDatabase()
    {
        useDatabase();
        const PosResult init = runCommand({"db", "init"});
        ASSERT_EQ(init.status, 0) << init.err;
    }

    // Runs SQL straight on the test database, bypassing pos; the tests use it to read counts and
    // to plant rows and triggers.
    PgResult sql(const std::string& statement) { return runTestSql(conninfo_, statement); }

    // Every row of the store's tables (or that a table is missing), as one
    // text: what "nothing changed" compares.
    std::string databaseRows()
    {
        // On a failed connect, connect writes its error into `rows`, which the EXPECT prints.
        PgConnection connection(conninfo_);
        std::string rows;
        EXPECT_TRUE(connection.connect(rows)) << rows;
        for (const char* table : {"store_head", "products", "cashiers", "admins", "activity_log", "receipts", "sales",
                                  "sale_items"}) {
            PgResult all = connection.exec(std::string("SELECT * FROM ") + table + " ORDER BY 1");
            // A table that cannot be read adds its SQLSTATE instead of a row count, so "missing
            // before and after" still compares equal. Each row adds only its first two columns,
            // ordered by the first.
            rows += std::string(table) + ":" + (all.ok() ? std::to_string(all.rows()) : all.sqlstate()) + "\n";
            for (int r = 0; r < all.rows(); ++r)
                rows += all.text(r, 0) + "|" + all.text(r, 1) + "\n";
        }
        return rows;
    }

    // `diff -r` of the store folder and the exported one, store.conf left out.
    std::string differences() const
    {
        // std::system returns a wait status, and WIFEXITED/WEXITSTATUS turn it into diff's exit
        // code. An exit code of 0 means the folders match and yields ""; any other code returns
        // diff's output for the failure message.
        const std::string output = home() + "/diff.out";
        const std::string command = "diff -r -x store.conf '" + work() + "' '" + exported_ + "' > '" + output + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "diff said:\n" + readFile(output);
    }

    std::string report(const std::string& folder)
    {
        const std::string output = home() + "/report.out";
        // The shell's `cd` runs the report from inside `folder`, and the date range covers every
        // sale. Because `2>&1` comes before `> file`, stderr goes to the test's stdout and only
        // stdout reaches the file.
        const std::string command = "cd '" + folder + "' && printf 'orvapharmacy\\norva123\\n' | '" + posBinary() +
                                    "' report --from 2000-01-01 --to 2099-12-31 2>&1 > '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << readFile(output);
        return readFile(output);
    }

    // Filled in by makeTestDatabase; it is what store.conf, sql() and databaseRows() all point at.
    std::string conninfo_;
    std::string exported_;
};

TEST_F(StoreMoveTest, AStoreMadeByPosComesBackOutOfTheDatabaseByteForByte)
{
    makeTextStoreByRunningPos();
    // This report is taken before initDatabase writes store.conf, so it comes from the text files;
    // later reports must equal it.
    const std::string textReport = report(work());
    initDatabase();

    const PosResult imported = runCommand({"db", "import"}, ADMIN_CREDENTIALS);
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    EXPECT_NE(imported.out.find("The text store of this folder is now in the store's database: 3 products, "
                                "2 cashiers, 2 admins, "),
              std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("3 receipts, 3 sales (chain head 3:"), std::string::npos) << imported.out;
    // The store head counts the three imported sales.
    EXPECT_EQ(sql("SELECT sales FROM store_head").number(0, 0), 3);
    EXPECT_EQ(sql("SELECT stock FROM products WHERE barcode = 'A1'").number(0, 0), 95);
    EXPECT_EQ(report(work()), textReport) << "the same sales give the same report from the database";

    const PosResult exported = runCommand({"db", "export", exported_}, ADMIN_CREDENTIALS);
    ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
    EXPECT_NE(exported.out.find("The store's database was written as text files into " + exported_), std::string::npos)
        << exported.out;
    EXPECT_EQ(differences(), "");
    // The exported cashiers.txt must not be readable by other users.
    EXPECT_EQ(fs::status(exported_ + "/cashiers.txt").permissions() & fs::perms::others_read, fs::perms::none);
    EXPECT_EQ(report(exported_), textReport) << "the exported folder is a text store of its own";

    // A sale made on the database after the move comes out too, after the others.
    ASSERT_EQ(runPos(typed({"2", "ben", "s3cr3t", "1", "A1", "1", "2", "5", "3", "3"})).status, 0);
    // The second export goes to a new folder because export refuses a folder that holds anything;
    // that folder is removed here, since TearDown removes only exported_.
    const std::string second = exported_ + "-2";
    const PosResult again = runCommand({"db", "export", second}, ADMIN_CREDENTIALS);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fs::exists(second + "/receipt0004.txt"));
    EXPECT_EQ(readFile(second + "/receipt0004.txt"), readWorkBytes("receipt0004.txt"));
    // The journal now holds the three imported sales plus the one made on the database.
    EXPECT_EQ(splitLines(readFile(second + "/sales_journal.jsonl")).size(), 4u);
    fs::remove_all(second);
}

// A store whose products are kept in lots: deliveries, a sale spanning two
// lots and a write-off made by pos on its text files move into the database
// and come back out as the same files, lots.txt and stock_log.txt included;
// on the database the stock commands go on where the text store left off.
TEST_F(StoreMoveTest, AStoreWithLotsAndItsStockLogComesBackByteForByte)
{
    makeTextStoreByRunningPos();
    // D4 and E5 start with stock 0 so that all their units come from the lot deliveries below.
    ASSERT_EQ(runPos(typed({"1", "orvapharmacy", "orva123", "1", "D4", "Amoxicillin", "12.00", "0", "1", "E5",
                            "Insulin", "50.00", "0", "11", "3"}))
                  .status,
              0);
    // POS_TODAY is set for a single run and then cleared, so later runs use the real clock. `args`
    // is taken by value, so prepending "stock" leaves the caller's list unchanged.
    auto stock = [&](std::vector<std::string> args, const std::string& today) {
        setProgramEnvironment({"POS_TODAY=" + today});
        args.insert(args.begin(), "stock");
        const PosResult run = runCommand(args, ADMIN_CREDENTIALS);
        setProgramEnvironment({});
        return run;
    };
    for (const auto& [barcode, lot, expiry, quantity] :
         std::vector<std::array<std::string, 4>>{{"D4", "L-B", "2027-09-30", "5"},
                                                 {"D4", "L-A", "2027-06-30", "10"},
                                                 {"E5", "E-1", "2026-12-20", "3"}}) {
        const PosResult run =
            stock({"receive", barcode, "--lot", lot, "--expiry", expiry, "--qty", quantity}, "2026-12-13");
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // On 2026-12-21, lot E-1, which expired on 2026-12-20, is written off. That adds a fourth
    // stock_log line to the three deliveries.
    const PosResult writeOff = stock({"write-off-expired"}, "2026-12-21");
    ASSERT_EQ(writeOff.status, 0) << writeOff.err;
    ASSERT_EQ(splitLines(readWorkFile("stock_log.txt")).size(), 4u);
    // A sale last: the checkpoint notes the products and lots a sale left,
    // and an export writes it for the files it writes.
    ASSERT_EQ(runPos(typed({"2", "ana", "secret", "1", "D4", "12", "2", "200", "3", "3"})).status, 0);
    // The 12 units sold take all 10 of L-A, which expires 2027-06-30, and 2 of L-B's 5, leaving 3.
    ASSERT_EQ(readWorkFile("lots.txt"), "D4,L-A,2027-06-30,0\nD4,L-B,2027-09-30,3\nE5,E-1,2026-12-20,0\n")
        << "the sale took the lot expiring first, then the next";
    initDatabase();

    const PosResult imported = runCommand({"db", "import"}, ADMIN_CREDENTIALS);
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    // The sale leaves no stock_log line, so the import still finds 4 log lines, with the 3 lots.
    EXPECT_EQ(sql("SELECT count(*) FROM lots").number(0, 0), 3);
    EXPECT_EQ(sql("SELECT count(*) FROM stock_log").number(0, 0), 4);
    const PosResult exported = runCommand({"db", "export", exported_}, ADMIN_CREDENTIALS);
    ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
    EXPECT_EQ(differences(), "");

    // On the database: another delivery, a sale of the last units in date.
    const PosResult received = stock({"receive", "D4", "--lot", "L-A", "--expiry", "2027-06-30", "--qty", "2"},
                                     "2026-12-13");
    ASSERT_EQ(received.status, 0) << received.err;
    ASSERT_EQ(runPos(typed({"2", "ana", "secret", "1", "D4", "5", "2", "200", "3", "3"})).status, 0);
    const PosResult list = stock({"list", "D4"}, "2026-12-13");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(inOrder(list.out, {"L-A", "2027-06-30", "0", "L-B", "2027-09-30", "0"})) << list.out;
    EXPECT_EQ(sql("SELECT stock FROM products WHERE barcode = 'D4'").number(0, 0), 0);
    ASSERT_EQ(stock({"receive", "E5", "--lot", "E-2", "--expiry", "2026-12-31", "--qty", "4"}, "2026-12-13").status,
              0);
    // Counting 30 days from 2026-12-13 catches E-2, which expires 2026-12-31; its 4 units at 50.00
    // give P200.00.
    const PosResult expiring = stock({"expiring", "--days", "30"}, "2026-12-13");
    EXPECT_TRUE(inOrder(expiring.out, {"E-2", "1 lot, 4 units, value P200.00\n"})) << expiring.out << expiring.err;
    const PosResult writtenOff = stock({"write-off-expired"}, "2027-01-02");
    ASSERT_EQ(writtenOff.status, 0) << writtenOff.err;
    EXPECT_NE(writtenOff.out.find("Written off: 4 units of E5, lot E-2, expired on 2026-12-31\n"), std::string::npos)
        << writtenOff.out;
    EXPECT_EQ(sql("SELECT stock FROM products WHERE barcode = 'E5'").number(0, 0), 0);
    // The 4 imported log lines, plus the two deliveries and this write-off, make 7.
    EXPECT_EQ(sql("SELECT count(*) FROM stock_log").number(0, 0), 7);
    EXPECT_EQ(report(work()).find("broken"), std::string::npos);
}

// Tables with nothing in them yet: a store pos has only been started in
// (admins.txt alone), then one with products but no cashier, log or sale.
TEST_F(StoreMoveTest, AStoreWithEmptyTablesMovesToo)
{
    // Starting pos and choosing 3 to quit leaves only admins.txt behind.
    ASSERT_EQ(runPos(typed({"3"})).status, 0);
    ASSERT_TRUE(workFileExists("admins.txt"));
    for (const char* stage : {"only started", "products added"}) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "products added") {
            const PosResult added =
                runPos(typed({"1", "orvapharmacy", "orva123", "1", "A1", "Aspirin", "2.35", "10", "11", "3"}));
            ASSERT_EQ(added.status, 0);
        }
        // Each pass gets a fresh database, so the second import again meets an empty store.
        ASSERT_TRUE(makeTestDatabase(conninfo_));
        initDatabase();
        const PosResult imported = runCommand({"db", "import"}, ADMIN_CREDENTIALS);
        ASSERT_EQ(imported.status, 0) << imported.err;
        // The previous pass's export is removed first, because export refuses a folder that is not
        // empty.
        fs::remove_all(exported_);
        const PosResult exported = runCommand({"db", "export", exported_}, ADMIN_CREDENTIALS);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(differences(), "");
        // Without store.conf, the next pass's product run writes the text files rather than the
        // database.
        fs::remove(workFile("store.conf"));
    }
}

TEST_F(StoreMoveTest, AnImportThatCannotBeMadeWholeChangesNothing)
{
    makeTextStoreByRunningPos();
    // Each case's arrange step runs before the snapshots, so its own changes count as the "before"
    // state. The failed import must leave both the folder and the database rows as they were.
    const struct {
        const char* label;
        std::function<void()> arrange;
        std::string credentials;
        std::string message;
    } cases[] = {
        {"an uninitialised database", [&] { useDatabase(); },
         ADMIN_CREDENTIALS, "the database holds no store yet: run \"pos db init\" in this folder first"},
        {"a database that holds a store",
         [&] {
             initDatabase();
             // A single product row makes the database's store count as not empty.
             sql("INSERT INTO products VALUES (1, 'Z9', 'Zinc', 100, 1)");
         },
         ADMIN_CREDENTIALS, "the database's store is not empty (it holds 1 products)"},
        {"wrong credentials", [&] { initDatabase(); }, "orvapharmacy\nwrong\n", "Invalid credentials!"},
        {"a database that mangles what it is given",
         [&] {
             initDatabase();
             // The trigger halves every sale_items amount on insert, so what lands in the database
             // differs from the text store, and the import must notice.
             sql("CREATE FUNCTION halve() RETURNS trigger LANGUAGE plpgsql AS"
                 " 'BEGIN NEW.amount := NEW.amount / 2; RETURN NEW; END'");
             sql("CREATE TRIGGER halve BEFORE INSERT ON sale_items FOR EACH ROW EXECUTE FUNCTION halve()");
         },
         ADMIN_CREDENTIALS, "did not match the text store (lines amount: the database holds"},
        {"lots that do not add up to their product's stock",
         [&] {
             initDatabase();
             // lots.txt gives A1 only 5 units, while products.txt gives it 95.
             writeWorkFile("lots.txt", "A1,L1,2027-01-31,5\n");
         },
         ADMIN_CREDENTIALS,
         "the text store's products and lots do not agree: product A1 has a stock of 95 but its lots hold 5 units"},
        {"a broken journal",
         [&] {
             initDatabase();
             std::string journal = readWorkBytes("sales_journal.jsonl");
             journal.replace(journal.find("\"cashier\":\"ben\""), 15, "\"cashier\":\"bob\"");
             writeWorkFile("sales_journal.jsonl", journal);
         },
         ADMIN_CREDENTIALS, "sales_journal.jsonl is broken at line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        const auto folderBefore = workSnapshot();
        const std::string rowsBefore = databaseRows();
        const PosResult run = runCommand({"db", "import"}, c.credentials);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(workSnapshot(), folderBefore);
        EXPECT_EQ(databaseRows(), rowsBefore);
        // Back to a fresh database for the next case.
        ASSERT_TRUE(makeTestDatabase(conninfo_));
    }
}

TEST_F(StoreMoveTest, ASaleAStoppedCounterLeftHalfDoneIsCompletedBeforeTheMove)
{
    makeTextStoreByRunningPos();
    // The program kills itself at the journal-synced step, so the sale is journalled but may be
    // only partly applied to the files.
    setProgramEnvironment({"POS_STOP_AT=journal-synced"});
    const PosResult killed = runPos(typed({"2", "ana", "secret", "1", "C3", "4", "2", "1000", "3", "3"}));
    setProgramEnvironment({});
    ASSERT_NE(killed.status, 0) << "the counter was stopped in mid-sale";
    // The sale counts as complete only if both the fourth receipt and C3's stock of 7 − 4 = 3 are
    // present. The assert requires that the stop left at least one of them missing.
    ASSERT_FALSE(workFileExists("receipt0004.txt") && readWorkFile("products.txt").find("C3,Cough Syrup,149.99,3") !=
                                                          std::string::npos)
        << "the sale is not complete yet";
    initDatabase();

    const PosResult imported = runCommand({"db", "import"}, ADMIN_CREDENTIALS);
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    EXPECT_NE(imported.out.find("held a sale that a stopped counter had not completed; it was completed first"),
              std::string::npos)
        << imported.out;
    EXPECT_EQ(sql("SELECT stock FROM products WHERE barcode = 'C3'").number(0, 0), 3);
    EXPECT_EQ(sql("SELECT count(*) FROM sales").number(0, 0), 4);
    // The receipt stored in the database must be as long as the receipt file the completion wrote.
    EXPECT_EQ(sql("SELECT octet_length(text) FROM receipts WHERE number = 4").number(0, 0),
              static_cast<long long>(readWorkBytes("receipt0004.txt").size()));
}

TEST_F(StoreMoveTest, AnExportNeverWritesIntoAFolderThatHoldsAnything)
{
    makeTextStoreByRunningPos();
    initDatabase();
    ASSERT_EQ(runCommand({"db", "import"}, ADMIN_CREDENTIALS).status, 0);

    // exported_ is given a file, and a plain file is created at home()/a-file; both serve as
    // export targets that must be refused.
    fs::create_directory(exported_);
    writeFile(exported_ + "/products.txt", "mine\n");
    const std::string file = home() + "/a-file";
    writeFile(file, "x");
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string credentials;
        std::string message;
    } cases[] = {
        {"a folder with a file", {"db", "export", exported_}, ADMIN_CREDENTIALS, exported_ + " is not empty"},
        {"a file", {"db", "export", file}, ADMIN_CREDENTIALS, file + " is not a folder"},
        {"no folder named", {"db", "export"}, ADMIN_CREDENTIALS, "export needs the folder"},
        {"a folder inside a missing one", {"db", "export", home() + "/no/such"}, ADMIN_CREDENTIALS,
         "cannot make the folder " + home() + "/no/such"},
        {"wrong credentials", {"db", "export", home() + "/new"}, "orvapharmacy\nwrong\n", "Invalid credentials!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PosResult run = runCommand(c.args, c.credentials);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Every refusal must leave the planted file and the plain file as they were, and create
    // neither the "new" folder nor the "no" folder.
    EXPECT_EQ(readFile(exported_ + "/products.txt"), "mine\n");
    EXPECT_EQ(readFile(file), "x");
    EXPECT_FALSE(fs::exists(home() + "/new"));
    EXPECT_FALSE(fs::exists(home() + "/no"));
}

} // namespace
