// Two and three pos processes on one store folder at the same time (two
// terminals, or a folder shared by two counters): every change of each is
// kept, the stock adds up exactly and receipt numbers are never shared.
#include "pos_process.h"

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Each test starts with an admin, two cashiers and one shared product X with a stock of 1000.
class TwoCountersTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
        writeWorkFile("cashiers.txt", "ana,secret\nben,secret\n");
        writeWorkFile("products.txt", "X,Shared,1.00,1000\n");
    }
};

// Stock and product lines as products.txt holds them.
std::map<std::string, std::string> productsByBarcode(const std::string& file)
{
    std::map<std::string, std::string> byBarcode;
    for (const std::string& line : PosProcessTest::splitLines(file))
        byBarcode[line.substr(0, line.find(','))] = line;
    return byBarcode;
}

TEST_F(TwoCountersTest, InterleavedSalesAndProductChangesAllLand)
{
    constexpr int ADDITIONS = 30, SALES = 5, SCANS_PER_SALE = 4;
    std::vector<std::string> admin{"1", "orvapharmacy", "orva123"};
    // Each round adds a new product N<i> with 5 in stock and adds 3 to X; the stock check below
    // expects exactly these amounts.
    for (int i = 1; i <= ADDITIONS; ++i) {
        admin.insert(admin.end(), {"1", "N" + std::to_string(i), "Item " + std::to_string(i), "1.00", "5"});
        admin.insert(admin.end(), {"1", "X", "Shared", "1.00", "3"});
    }
    admin.insert(admin.end(), {"11", "3"});
    auto cashierScript = [](const std::string& name) {
        std::vector<std::string> lines{"2", name, "secret"};
        // Each cashier makes 5 sales of 4 scans, each scan being 2 units of X, and pays 100 each
        // time.
        for (int sale = 0; sale < SALES; ++sale) {
            for (int scan = 0; scan < SCANS_PER_SALE; ++scan)
                lines.insert(lines.end(), {"1", "X", "2"});
            lines.insert(lines.end(), {"2", "100"});
        }
        lines.insert(lines.end(), {"3", "3"});
        return lines;
    };

    RunOptions slow;
    slow.timeout = 120s;
    PosResult runs[3];
    // All three sessions run at the same time on the same folder, so their file updates
    // interleave.
    std::thread counters[] = {
        std::thread([&] { runs[0] = runPos(typed(admin), slow); }),
        std::thread([&] { runs[1] = runPos(typed(cashierScript("ana")), slow); }),
        std::thread([&] { runs[2] = runPos(typed(cashierScript("ben")), slow); }),
    };
    for (std::thread& t : counters)
        t.join();
    for (const PosResult& run : runs) {
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(countOf(run.out, "Error"), 0u) << run.out;
    }
    EXPECT_EQ(countOf(runs[0].out, "New product added successfully!"), static_cast<size_t>(ADDITIONS));

    std::map<std::string, std::string> products = productsByBarcode(readWorkFile("products.txt"));
    // 30 new products plus X; a lost or duplicated write changes this count.
    ASSERT_EQ(products.size(), static_cast<size_t>(ADDITIONS + 1)) << readWorkFile("products.txt");
    // 2 cashiers × 5 sales × 4 scans × 2 units = 80, so X should be 1000 + 90 − 80 = 1010.
    const int sold = 2 * SALES * SCANS_PER_SALE * 2;
    EXPECT_EQ(products["X"], "X,Shared,1.00," + std::to_string(1000 + 3 * ADDITIONS - sold));
    for (int i = 1; i <= ADDITIONS; ++i)
        EXPECT_EQ(products["N" + std::to_string(i)], "N" + std::to_string(i) + ",Item " + std::to_string(i) + ",1.00,5");

    // Every sale has its own receipt, numbered 1 to 10 without a gap.
    std::map<std::string, int> receiptsBy;
    for (int n = 1; n <= 2 * SALES; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "receipt%04d.txt", n);
        ASSERT_TRUE(workFileExists(name)) << name;
        std::string receipt = readWorkFile(name);
        // The four scans of 2 units at 1.00 must be merged into one receipt line of 8 units,
        // totalling 8.00.
        EXPECT_NE(receipt.find("Shared                8x \xE2\x82\xB1" "8.00\n"), std::string::npos) << receipt;
        // Any receipt that does not name ana is counted as ben's.
        receiptsBy[receipt.find("CASHIER: ana\n") != std::string::npos ? "ana" : "ben"]++;
    }
    // Ten sales give exactly ten receipts; an eleventh would mean a number was skipped or a
    // receipt was written twice.
    EXPECT_FALSE(workFileExists("receipt0011.txt"));
    EXPECT_EQ(receiptsBy["ana"], SALES);
    EXPECT_EQ(receiptsBy["ben"], SALES);
}

} // namespace
