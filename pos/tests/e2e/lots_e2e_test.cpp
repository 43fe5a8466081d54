// Lots and expiry dates through the built program: the stock commands and
// what they refuse, the stock log, the report's morning list and lots CSV, a
// lots.txt that cannot be read, and a delivery stopped at each of its steps.
// The commands' "today" is set with POS_TODAY (test builds only).
#include "pos_process.h"

#include <filesystem>
#include <regex>
#include <thread>

namespace {

// The date the commands treat as today, passed to every run as POS_TODAY in SetUp.
const std::string TODAY = "2026-12-13";
// Console input answering the name and password prompts with texts::masterUser and
// texts::masterPassword; pos() sends it unless given other input.
const std::string CREDENTIALS = typed({texts::masterUser, texts::masterPassword});

class StockCommandTest : public PosProcessTest {
protected:
    // Each test starts with A1 at stock 0 and no lots, and B2 at stock 4 in no lot, which makes
    // any receipt for B2 refused.
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
        writeWorkFile("cashiers.txt", "ana,secret\n");
        writeWorkFile("products.txt", "A1,Aspirin,2.50,0\nB2,Bandage,3.50,4\n");
        setProgramEnvironment({"POS_TODAY=" + TODAY});
    }

    // Runs pos with these arguments and this console input; the default input answers the login.
    PosResult pos(std::vector<std::string> args, const std::string& input = CREDENTIALS)
    {
        RunOptions options;
        options.args = std::move(args);
        return runPos(input, options);
    }

    // Receives quantity units of barcode as the given lot and expiry.
    PosResult receive(const std::string& barcode, const std::string& lot, const std::string& expiry,
                      const std::string& quantity)
    {
        return pos({"stock", "receive", barcode, "--lot", lot, "--expiry", expiry, "--qty", quantity});
    }
};

TEST_F(StockCommandTest, BadArgumentsAreRefusedBeforeAnythingIsAskedOrChanged)
{
    // A first lot L1 gives the later refusals something to conflict with and puts lots.txt into
    // the snapshot.
    ASSERT_EQ(receive("A1", "L1", "2027-01-31", "10").status, 0);
    // These fail on their arguments alone: a 29 February outside a leap year is no date, an expiry
    // one day before TODAY is past, and quantities run from 1 to 1000000. A value far past that
    // range gets the plain not-a-number message instead of the range one.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{}, "say what to do: receive, list, expiring or write-off-expired"},
        {{"sell", "A1"}, "unknown stock action sell"},
        {{"receive"}, "receive needs a barcode"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-01-31"}, "receive needs --qty"},
        {{"receive", "A1", "--lot", "L 2", "--expiry", "2027-01-31", "--qty", "1"}, "--lot L 2 is not a lot code"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-02-29", "--qty", "1"},
         "--expiry 2027-02-29 is not a date (YYYY-MM-DD)"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "31/01/2027", "--qty", "1"},
         "--expiry 31/01/2027 is not a date (YYYY-MM-DD)"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2026-12-12", "--qty", "1"},
         "--expiry 2026-12-12 is already past: an expired lot is not received"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-01-31", "--qty", "-5"}, "--qty -5 is not a number of units"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-01-31", "--qty", "0"}, "--qty 0 is not a number of units"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-01-31", "--qty", "1000001"},
         "--qty 1000001 is not a number of units from 1 to 1000000"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-01-31", "--qty", "99999999999"},
         "--qty 99999999999 is not a number of units"},
        {{"receive", "A1", "--lot", "L2", "--expiry", "2027-01-31", "--qty", "3x"}, "--qty 3x is not a number of units"},
        {{"receive", "A,1", "--lot", "L2", "--expiry", "2027-01-31", "--qty", "3"}, "\"A,1\" is not a barcode"},
        {{"list", "A1", "B2"}, "unexpected argument B2"},
        {{"list", "--days", "3"}, "--days is not an option of list"},
        {{"expiring", "--days", "-1"}, "--days -1 is not a number of days from 0 to 3660"},
        {{"expiring", "--days", "3661"}, "--days 3661 is not a number of days from 0 to 3660"},
        {{"write-off-expired", "--lot", "L1"}, "--lot is not an option of write-off-expired"},
    };
    // Taken after that first receipt; every refused run below must leave the work files exactly
    // like this.
    const auto before = workSnapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> args{"stock"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PosResult run = pos(args);
        // Each argument refusal exits 1, prints nothing on standard output and comes before the
        // login prompt. Standard error must start with "pos stock: " and the problem, which rfind
        // at position 0 tests as a prefix.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("pos stock: " + c.problem, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("Username:"), std::string::npos) << "asked before the arguments were checked";
        EXPECT_EQ(workSnapshot(), before);
    }

    // Refusals that need the store: after the admin's name and password.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string problem;
    } storeCases[] = {
        {{"receive", "C9", "--lot", "L1", "--expiry", "2027-01-31", "--qty", "1"}, CREDENTIALS,
         "\xE2\x9D\x8C pos stock: no product has the barcode C9. Nothing was changed.\n"},
        {{"receive", "A1", "--lot", "L1", "--expiry", "2027-03-31", "--qty", "1"}, CREDENTIALS,
         "\xE2\x9D\x8C pos stock: lot L1 of A1 is held with the expiry date 2027-01-31. Nothing was changed.\n"},
        {{"receive", "B2", "--lot", "L1", "--expiry", "2027-03-31", "--qty", "1"}, CREDENTIALS,
         "\xE2\x9D\x8C pos stock: B2 has a stock of 4 that is in no lot; set its stock to 0 in the menus "
         "(Add/Update Product) and receive those units as lots. Nothing was changed.\n"},
        {{"list", "C9"}, CREDENTIALS, "\xE2\x9D\x8C pos stock: no product has the barcode C9. Nothing was changed.\n"},
        {{"write-off-expired"}, typed({texts::masterUser, "wrong"}), "Invalid credentials!\n"},
    };
    // These are refused only after the login, against what the store holds. Examples: a barcode no
    // product has, lot L1 received again with another expiry, and B2's units that are in no lot.
    for (const auto& c : storeCases) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> args{"stock"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PosResult run = pos(args, c.input);
        EXPECT_EQ(run.status, 1);
        // The prompts go to standard error without line breaks, so the message follows them
        // directly; a wrong password ends the same way.
        EXPECT_EQ(run.err, "Username: Password: " + c.problem);
        EXPECT_EQ(workSnapshot(), before);
    }
}

TEST_F(StockCommandTest, ReceiveListExpiringAndWriteOffKeepTheStockAndTheLog)
{
    // The two L-SOON receipts with the same expiry add up to one lot of 10. lots.txt holds lots
    // soonest expiry first, even though L-LATE was received first.
    for (const auto& [lot, expiry, quantity] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"L-LATE", "2027-06-30", "100"}, {"L-SOON", "2026-12-20", "6"}, {"L-SOON", "2026-12-20", "4"}}) {
        PosResult run = receive("A1", lot, expiry, quantity);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(readWorkFile("lots.txt"), "A1,L-SOON,2026-12-20,10\nA1,L-LATE,2027-06-30,100\n");
    // A1's stock follows its lots: 0 + 100 + 6 + 4 = 110.
    EXPECT_EQ(readWorkFile("products.txt"), "A1,Aspirin,2.50,110\nB2,Bandage,3.50,4\n");

    PosResult list = pos({"stock", "list", "A1"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(inOrder(list.out, {"L-SOON", "2026-12-20", "10", "L-LATE", "2027-06-30", "100"})) << list.out;

    // L-SOON expires seven days after TODAY, so it falls within --days 7; its value is 10 units at
    // 2.50, P25.00.
    PosResult expiring = pos({"stock", "expiring", "--days", "7"});
    ASSERT_EQ(expiring.status, 0) << expiring.err;
    EXPECT_NE(expiring.out.find("L-SOON"), std::string::npos) << expiring.out;
    EXPECT_EQ(expiring.out.find("L-LATE"), std::string::npos) << "beyond the days asked";
    EXPECT_NE(expiring.out.find("1 lot, 10 units, value P25.00\n"), std::string::npos) << expiring.out;

    // Eight days on, the lot that expired on the 20th is still on the shelf.
    setProgramEnvironment({"POS_TODAY=2026-12-21"});
    PosResult writeOff = pos({"stock", "write-off-expired"});
    ASSERT_EQ(writeOff.status, 0) << writeOff.err;
    EXPECT_NE(writeOff.out.find("Written off: 10 units of A1, lot L-SOON, expired on 2026-12-20\n"), std::string::npos)
        << writeOff.out;
    // The written-off lot stays in lots.txt with quantity 0, and the stock drops by its 10 units
    // to 100.
    EXPECT_EQ(readWorkFile("lots.txt"), "A1,L-SOON,2026-12-20,0\nA1,L-LATE,2027-06-30,100\n");
    EXPECT_EQ(readWorkFile("products.txt"), "A1,Aspirin,2.50,100\nB2,Bandage,3.50,4\n");
    const std::vector<std::string> log = splitLines(readWorkFile("stock_log.txt"));
    // Three receipts and one write-off make four lines; log[1], the receipt of 6, is not checked.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(inOrder(log[0], {",orvapharmacy,received,A1,L-LATE,2027-06-30,100"})) << log[0];
    EXPECT_TRUE(inOrder(log[2], {",orvapharmacy,received,A1,L-SOON,2026-12-20,4"})) << log[2];
    EXPECT_TRUE(inOrder(log[3], {",orvapharmacy,written-off,A1,L-SOON,2026-12-20,10,expired on 2026-12-20"}))
        << log[3];

    // A second write-off finds nothing, says so with status 0 and adds no log line.
    PosResult again = pos({"stock", "write-off-expired"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "No expired stock on hand (today 2026-12-21): nothing was written off.\n");
    EXPECT_EQ(splitLines(readWorkFile("stock_log.txt")).size(), 4u);
}

TEST_F(StockCommandTest, TheReportListsWhatExpiresSoonAndWritesTheLotsCsv)
{
    // A1's stock of 21 is the sum of its lots OLD (1) and SOON (20), and C3's 5 is LATER's.
    writeWorkFile("products.txt", "A1,Aspirin,2.50,21\nB2,Bandage,3.50,4\nC3,Syrup,10.00,5\n");
    writeWorkFile("lots.txt", "A1,OLD,2026-12-01,1\nA1,SOON,2027-01-12,20\nC3,LATER,2027-01-13,5\n");
    PosResult run = pos({"report", "--lots-csv", "lots.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The morning list runs 30 days past TODAY. OLD is shown as already expired, SOON expires on
    // the last listed day, and LATER, one day later, is left out. The 21 units at 2.50 give
    // P52.50.
    EXPECT_TRUE(inOrder(run.out, {"Lots expiring by 2027-01-12 and expired stock on hand:\n", "2026-12-01  EXPIRED",
                                  "OLD", "2027-01-12", "SOON", "2 lots, 21 units, value P52.50\n",
                                  "Lots written to lots.csv\n"}))
        << run.out;
    EXPECT_EQ(run.out.find("LATER"), std::string::npos) << "31 days ahead";
    // The CSV holds every lot, LATER included, soonest expiry first, with CRLF line ends.
    EXPECT_EQ(readWorkBytes("lots.csv"), "expiry,status,barcode,name,lot,quantity,price,value\r\n"
                                         "2026-12-01,expired,A1,Aspirin,OLD,1,2.50,2.50\r\n"
                                         "2027-01-12,in date,A1,Aspirin,SOON,20,2.50,50.00\r\n"
                                         "2027-01-13,in date,C3,Syrup,LATER,5,10.00,50.00\r\n");

    // The CSV never overwrites a file that already exists, not even one of the store's own.
    PosResult taken = pos({"report", "--lots-csv", "products.txt"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err.rfind("pos report: products.txt already exists", 0), 0u) << taken.err;
}

TEST_F(StockCommandTest, ALotsFileWithABadLineStopsPosAtStart)
{
    const std::string badLots = "A1,L1,2027-01-31,5\nA1,L2,2027-13-01,5\n";
    writeWorkFile("lots.txt", badLots);
    // "3" at the menu would end the program; here pos must stop with status 1 before any menu, and
    // neither file may be rewritten.
    PosResult menus = runPos(typed({"3"}));
    EXPECT_EQ(menus.status, 1);
    EXPECT_NE(menus.out.find("\xE2\x9D\x8C Cannot read lots.txt line 2 is not a record of the form "
                             "barcode,lot,expiry,quantity. The file was left as it is; mend or move it and try again."),
              std::string::npos)
        << menus.out;
    EXPECT_EQ(menus.out.find("Choice"), std::string::npos) << "no menu before the store is read";
    EXPECT_EQ(pos({"stock", "list"}).status, 1);
    EXPECT_EQ(readWorkFile("lots.txt"), badLots);
    EXPECT_EQ(readWorkFile("products.txt"), "A1,Aspirin,2.50,0\nB2,Bandage,3.50,4\n");
}

// A delivery saves lots.txt, logs, then saves products.txt: stopped at any
// step, the next start leaves the stock equal to the sum of the lots.
TEST_F(StockCommandTest, AStoppedDeliveryLeavesTheStockEqualToItsLots)
{
    writeWorkFile("lots.txt", "A1,L1,2027-01-31,5\n");
    writeWorkFile("products.txt", "A1,Aspirin,2.50,5\n");
    // The first run fills this file with the names of the delivery's steps, read one per line, and
    // they must include lots-saved.
    const std::string log = home() + "/steps.log";
    setProgramEnvironment({"POS_TODAY=" + TODAY, "POS_STEP_LOG=" + log});
    ASSERT_EQ(receive("A1", "L2", "2027-02-28", "7").status, 0);
    const std::vector<std::string> steps = splitLines(readFile(log));
    ASSERT_NE(std::find(steps.begin(), steps.end(), "lots-saved"), steps.end());
    // Each step is replayed from the same starting files, with POS_STOP_AT making the receipt end
    // there with a non-zero status. A plain start that chooses "3" must then leave A1 at 12 (5 +
    // 7) if lots.txt kept L2, or at 5 if not, with no .tmp file behind.
    for (const std::string& step : steps) {
        SCOPED_TRACE("stopped at " + step);
        writeWorkFile("lots.txt", "A1,L1,2027-01-31,5\n");
        writeWorkFile("products.txt", "A1,Aspirin,2.50,5\n");
        // The log is removed so each replay starts from the same files as the first run.
        std::filesystem::remove(workFile("stock_log.txt"));
        setProgramEnvironment({"POS_TODAY=" + TODAY, "POS_STOP_AT=" + step});
        EXPECT_NE(receive("A1", "L2", "2027-02-28", "7").status, 0);
        setProgramEnvironment({"POS_TODAY=" + TODAY});
        ASSERT_EQ(runPos(typed({"3"})).status, 0);
        const std::string lots = readWorkFile("lots.txt");
        const bool received = lots.find("L2") != std::string::npos;
        EXPECT_EQ(readWorkFile("products.txt"), received ? "A1,Aspirin,2.50,12\n" : "A1,Aspirin,2.50,5\n") << lots;
        for (const auto& [file, content] : workSnapshot())
            EXPECT_EQ(file.find(".tmp"), std::string::npos) << "left behind: " << file;
    }
}

// Ten checkouts at once want 20 units of a product with 16 in two lots: the
// lock lets each take only what is still there, first expiring first, and
// no lot ever goes below zero.
TEST_F(StockCommandTest, CountersSellingFromTheSameLotsAtOnceNeverTakeALotBelowZero)
{
    writeWorkFile("products.txt", "A1,Aspirin,2.50,16\n");
    writeWorkFile("lots.txt", "A1,FIRST,2099-01-31,10\nA1,NEXT,2099-06-30,6\n");
    constexpr int COUNTERS = 10;
    PosResult runs[COUNTERS];
    std::vector<std::thread> counters;
    RunOptions slow;
    // The longer time-out covers ten programs competing for the lock at once.
    slow.timeout = std::chrono::seconds(120);
    for (int i = 0; i < COUNTERS; ++i) {
        // Each thread writes only its own slot of runs, and every slot is read only after the
        // joins.
        counters.emplace_back([&, i] {
            runs[i] = runPos(typed({"2", "ana", "secret", "1", "A1", "2", "2", "100", "3", "3"}), slow);
        });
    }
    for (std::thread& counter : counters)
        counter.join();
    int sold = 0;
    for (const PosResult& run : runs) {
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        // Every counter must exit 0, whether it sold or was refused; a run with one receipt counts
        // as 2 units.
        sold += countOf(run.out, "Receipt saved as") == 1 ? 2 : 0;
    }
    // 16 units make 8 sales: 5 take all of FIRST, which expires first, and 3 take all of NEXT.
    EXPECT_EQ(sold, 16) << "every unit in date is sold, none twice";
    EXPECT_EQ(readWorkFile("lots.txt"), "A1,FIRST,2099-01-31,0\nA1,NEXT,2099-06-30,0\n");
    EXPECT_EQ(readWorkFile("products.txt"), "A1,Aspirin,2.50,0\n");
    // The journal names the lots of each sale: ten units from FIRST, six from NEXT.
    int fromFirst = 0, fromNext = 0;
    // Captures the lot name and quantity of each lot entry in the journal, which the loop below
    // sums per lot.
    const std::regex taken("\"lot\":\"(FIRST|NEXT)\",\"expiry\":\"[0-9-]+\",\"quantity\":([0-9]+)");
    const std::string journal = readWorkFile("sales_journal.jsonl");
    for (std::sregex_iterator it(journal.begin(), journal.end(), taken), end; it != end; ++it)
        ((*it)[1] == "FIRST" ? fromFirst : fromNext) += std::stoi((*it)[2]);
    EXPECT_EQ(fromFirst, 10);
    EXPECT_EQ(fromNext, 6);
}

} // namespace
