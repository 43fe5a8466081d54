// A sale is recorded whole or not at all, wherever the program is stopped.
// The test build of pos can kill itself at each named step of a change
// (POS_STOP_AT); one checkout run with POS_STEP_LOG lists the steps of a
// checkout, and the checkout is then stopped at each of them in turn. After
// the next start: every journal sale has its receipt file and every receipt
// file its journal sale, the stock is the starting stock less what the
// journal sold, no temporary file is left, the report finds the journal
// intact, and the next sale goes on from there.
#include "pos_process.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

namespace {

const std::string ADMINS = "orvapharmacy,orva123,1\n";
const std::string CASHIERS = "ana,secret\n";
constexpr int ASPIRIN = 50, BANDAGE = 20; // starting stock

std::string productsAfter(int sales)
{
    return "A1,Aspirin,2.00," + std::to_string(ASPIRIN - 3 * sales) + "\nB2,Bandage,3.50," +
           std::to_string(BANDAGE - 2 * sales) + "\n";
}

// Aspirin x3 and Bandage x2 (P13.00), paid with P20, as one cashier session.
const std::vector<std::string> CHECKOUT = {"2", "ana", "secret", "1", "A1", "3", "1", "B2", "2", "2", "20", "3", "3"};
// The same checkout twice in one session: the second sale of a run writes
// over the files its first one replaced.
const std::vector<std::string> TWO_CHECKOUTS = {"2",  "ana", "secret", "1", "A1", "3", "1", "B2", "2", "2",  "20",
                                                "1",  "A1",  "3",      "1", "B2", "2", "2", "20", "3", "3"};

// The receipt without its date line, which follows the clock.
std::string withoutDate(const std::string& receipt)
{
    return std::regex_replace(receipt, std::regex("DATE: [^\n]*\n"), "DATE:\n");
}

class StoppedSaleTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
    }

    // An empty store folder with the accounts and the starting stock.
    void freshFolder()
    {
        for (const auto& entry : std::filesystem::directory_iterator(work()))
            std::filesystem::remove_all(entry.path());
        writeWorkFile("admins.txt", ADMINS);
        writeWorkFile("cashiers.txt", CASHIERS);
        writeWorkFile("products.txt", productsAfter(0));
        if (inLots_)
            writeWorkFile("lots.txt", lotsAfter(0));
    }

    // Aspirin in two lots: each checkout takes its three from the first.
    static std::string lotsAfter(int sales)
    {
        return "A1,FIRST,2099-01-31," + std::to_string(20 - 3 * sales) + "\nA1,NEXT,2099-06-30,30\n";
    }

    PosResult checkout(const std::vector<std::string>& environment = {},
                       const std::vector<std::string>& session = CHECKOUT)
    {
        setProgramEnvironment(environment);
        PosResult run = runPos(typed(session));
        setProgramEnvironment({});
        return run;
    }

    // The steps one run of `session` passes, in order.
    std::vector<std::string> stepsOfACheckout(const std::vector<std::string>& session = CHECKOUT)
    {
        const std::string log = home() + "/steps.log";
        std::filesystem::remove(log);
        PosResult run = checkout({"POS_STEP_LOG=" + log}, session);
        EXPECT_EQ(run.status, 0) << run.out;
        return splitLines(readFile(log));
    }

    // The receipt numbers the journal holds, and those of the folder's files.
    std::vector<int> journalReceipts() const
    {
        std::vector<int> numbers;
        if (!workFileExists("sales_journal.jsonl"))
            return numbers;
        const std::string journal = readWorkBytes("sales_journal.jsonl");
        const std::regex receipt("\"receipt\":([0-9]+),");
        for (const std::string& line : splitLines(journal)) {
            std::smatch match;
            EXPECT_TRUE(std::regex_search(line, match, receipt)) << line;
            numbers.push_back(std::stoi(match[1]));
        }
        EXPECT_TRUE(journal.empty() || journal.back() == '\n') << "a cut last line was left";
        return numbers;
    }

    std::vector<int> receiptFiles() const
    {
        std::vector<int> numbers;
        const std::regex name("receipt([0-9]{4,})\\.txt");
        for (const auto& [file, content] : workSnapshot()) {
            std::smatch match;
            if (std::regex_match(file, match, name))
                numbers.push_back(std::stoi(match[1]));
        }
        return numbers;
    }

    // The store holds exactly `sales` whole sales, receipts as `reference`.
    void expectWholeSales(int sales, const std::string& reference, const std::string& when)
    {
        SCOPED_TRACE(when);
        std::vector<int> expected;
        for (int n = 1; n <= sales; ++n)
            expected.push_back(n);
        EXPECT_EQ(journalReceipts(), expected);
        EXPECT_EQ(receiptFiles(), expected);
        for (int n = 1; n <= sales; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "receipt%04d.txt", n);
            char number[32];
            std::snprintf(number, sizeof number, "RECEIPT #: %04d\n", n);
            std::string wanted = withoutDate(reference);
            wanted.replace(wanted.find("RECEIPT #: 0001\n"), 16, number);
            EXPECT_EQ(withoutDate(readWorkFile(name)), wanted) << name;
        }
        EXPECT_EQ(readWorkFile("products.txt"), productsAfter(sales) + addedByHand_);
        if (inLots_) {
            EXPECT_EQ(readWorkFile("lots.txt"), lotsAfter(sales));
        }
        for (const auto& [file, content] : workSnapshot())
            EXPECT_EQ(file.find(".tmp"), std::string::npos) << "left behind: " << file;
        RunOptions report;
        report.args = {"report"};
        PosResult run = runPos(typed({"orvapharmacy", "orva123"}), report);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("journal intact: " + std::to_string(sales) + " sales\n"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("not in the journal"), std::string::npos) << run.out;
    }

    // The `priorSales` whole checkouts before the one that is stopped, and
    // then products.txt changed outside a sale when `addedByHand_` is set.
    void priorCheckouts(int priorSales)
    {
        for (int i = 0; i < priorSales; ++i)
            ASSERT_EQ(checkout().status, 0);
        if (!addedByHand_.empty())
            writeWorkFile("products.txt", productsAfter(priorSales) + addedByHand_);
    }

    // Stops the checkout after `priorSales` whole ones at each of its steps
    // (with `secondOfTheRun_`, the second checkout of one run at each of its).
    void stopAtEveryStep(int priorSales)
    {
        freshFolder();
        priorCheckouts(priorSales);
        const std::vector<std::string> steps = stepsOfACheckout();
        ASSERT_GE(steps.size(), 8u) << "the test build names the steps of a checkout";
        if (!addedByHand_.empty()) {
            ASSERT_NE(std::find(steps.begin(), steps.end(), "products-noted"), steps.end())
                << "the checkout notes products.txt as changed";
        }
        if (inLots_) {
            ASSERT_NE(std::find(steps.begin(), steps.end(), "save-written:lots.txt"), steps.end())
                << "the checkout takes from the lots";
        }
        ASSERT_NE(std::find(steps.begin(), steps.end(), "journal-written"), steps.end());
        const std::vector<std::string>& session = secondOfTheRun_ ? TWO_CHECKOUTS : CHECKOUT;
        std::vector<std::string> runSteps = steps;
        size_t firstStop = 0;
        if (secondOfTheRun_) {
            freshFolder();
            priorCheckouts(priorSales);
            runSteps = stepsOfACheckout(session);
            firstStop = steps.size();
            ASSERT_GT(runSteps.size(), firstStop) << "the run makes a second sale";
            ASSERT_EQ(std::count(runSteps.begin() + static_cast<long>(firstStop), runSteps.end(),
                                 std::string(inLots_ ? "save-written:lots.txt" : "save-written:products.txt")),
                      1)
                << "the second sale replaces the stock files";
        }
        freshFolder();
        ASSERT_EQ(checkout().status, 0);
        const std::string reference = readWorkFile("receipt0001.txt");

        std::map<std::string, int> reached;
        int recorded = 0; // sales of the stopped run whose journal line was written
        for (size_t i = 0; i < runSteps.size(); ++i) {
            // A step the run passes more than once is named with the time it is reached.
            const std::string step = runSteps[i] + "#" + std::to_string(++reached[runSteps[i]]);
            recorded += runSteps[i] == "journal-written" ? 1 : 0;
            if (i < firstStop)
                continue;
            SCOPED_TRACE("stopped at " + step);
            freshFolder();
            priorCheckouts(priorSales);
            PosResult stopped = checkout({"POS_STOP_AT=" + step}, session);
            ASSERT_NE(stopped.status, 0) << "the program did not stop at " << step << ":\n" << stopped.out;
            if (!secondOfTheRun_) {
                EXPECT_EQ(stopped.out.find("Receipt saved"), std::string::npos);
            }

            PosResult restart = runPos(typed({"3"}));
            EXPECT_EQ(restart.status, 0) << restart.out;
            // A sale whose journal line was written is the store's; one stopped before is none.
            const int recordedSales = priorSales + recorded;
            expectWholeSales(recordedSales, reference, "after the next start");

            ASSERT_EQ(checkout().status, 0);
            expectWholeSales(recordedSales + 1, reference, "after the next sale");
        }
    }

    std::string addedByHand_; // a product line put into products.txt by hand
    bool inLots_ = false;     // Aspirin is kept in lots (lots.txt)
    bool secondOfTheRun_ = false;
};

TEST_F(StoppedSaleTest, TheFirstSaleOfAFolderIsWholeOrNoneWhereverItStops) { stopAtEveryStep(0); }

TEST_F(StoppedSaleTest, ALaterSaleIsWholeOrNoneWhereverItStops) { stopAtEveryStep(1); }

// products.txt changed by hand between two sales: the stock step of the
// stopped one is still told apart, and taken once.
TEST_F(StoppedSaleTest, ASaleAfterProductsWereEditedByHandIsWholeOrNone)
{
    addedByHand_ = "C3,Cotton,1.00,7\n";
    stopAtEveryStep(1);
}

// A product kept in lots: lots.txt is a second file the sale's stock step
// replaces, and it too is taken from exactly once.
TEST_F(StoppedSaleTest, ASaleFromLotsIsWholeOrNoneWhereverItStops)
{
    inLots_ = true;
    stopAtEveryStep(1);
}

// The second sale of a run writes its stock over the files the first one
// replaced (kept for it): stopped anywhere, it too is whole or none.
TEST_F(StoppedSaleTest, TheSecondSaleOfARunIsWholeOrNoneWhereverItStops)
{
    inLots_ = true;
    secondOfTheRun_ = true;
    stopAtEveryStep(1);
}

} // namespace
