// Lots and expiry dates on the text store: lots.txt read strictly, first
// expiring first out in the sale's one step, deliveries and write-offs with
// their log, the stock that always follows the lots, and the menus and the
// cart of a product kept in lots.
#include "pos_fixture.h"
#include "sample_sales.h"

#include "shop/inventory.h"
#include "shop/lots.h"
#include "store/calendar_date.h"
#include "store/lot_rules.h"
#include "store/text/checkpoint.h"
#include "store/text/store_lines.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Fixture for the lots tests, adding a one-line sale of A1 on a chosen day and a compact view of
// the lots a sale took.
class LotsTest : public PosTest {
protected:
    // A sale of `quantity` units of A1 at noon of `day`.
    static JournalSale saleOn(const std::string& day, int quantity)
    {
        // A1 at 200 centavos, sold at noon with the +08:00 offset, so the day given is the sale's
        // local day.
        return oneLineSale("A1", "Aspirin", 200, quantity, day + "T12:00:00+08:00");
    }

    // Lists each lot taken as "code:quantity " with a trailing blank, and gives "" when no lot was
    // taken.
    static std::string taken(const JournalItem& item)
    {
        std::string text;
        for (const LotTaken& lot : item.lots)
            text += lot.code + ":" + std::to_string(lot.quantity) + " ";
        return text;
    }
};

struct LotFileCase {
    const char* label;
    std::string content;
    size_t lots;       // loaded when the file is read
    const char* error; // the start of the message when the file is refused
};

TEST_F(LotsTest, LotsFileIsReadWholeOrRefusedAtItsFirstBadLine)
{
    const std::vector<LotFileCase> cases = {
        {"lots of two products", "A1,L-1,2027-01-31,10\nB2,x/9.z,2026-12-31,0\r\n", 2, nullptr},
        {"no file content", "", 0, nullptr},
        {"a day that is not in the calendar", "A1,L1,2027-02-29,1\n", 0, "1 is not a record"},
        {"a date in another form", "A1,L1,31/01/2027,1\n", 0, "1 is not a record"},
        {"a lot code with a blank", "A1,L 1,2027-01-31,1\n", 0, "1 is not a record"},
        {"a lot code of 31 characters", "A1," + std::string(31, 'L') + ",2027-01-31,1\n", 0, "1 is not a record"},
        {"a negative quantity", "A1,L1,2027-01-31,-1\n", 0, "1 is not a record"},
        {"a quantity beyond one lot", "A1,L1,2027-01-31,1000001\n", 0, "1 is not a record"},
        {"a missing quantity", "A1,L1,2027-01-31\n", 0, "1 is not a record"},
        {"a lot given twice", "A1,L1,2027-01-31,1\nA1,L1,2027-02-28,1\n", 0, "2: lot L1 of A1 is given twice"},
    };
    for (const LotFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        resetStore();
        // A lot seeded beforehand shows that a refused file leaves the table as it was, while a
        // good file replaces it outright.
        lots = {{"Z9", "KEEP", "2030-01-01", 1}};
        writeFile("lots.txt", c.content);
        bool loaded = true;
        const std::string out = run([&] { loaded = loadLots(); });
        if (c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(out.rfind("\xE2\x9D\x8C Cannot read lots.txt line " + std::string(c.error), 0), 0u) << out;
            ASSERT_EQ(lots.size(), 1u) << "a refused file leaves the table as it was";
            continue;
        }
        EXPECT_TRUE(loaded) << out;
        EXPECT_EQ(lots.size(), c.lots);
    }
    // With lots.txt removed the load still succeeds and leaves no lots.
    std::remove("lots.txt");
    EXPECT_TRUE(loadLots());
    EXPECT_TRUE(lots.empty()) << "no lots.txt: no lots";
}

TEST_F(LotsTest, ASaleTakesFirstExpiringFirstAcrossTwoOfThreeLots)
{
    addProduct("A1", "Aspirin", 200, 18);
    // The lots are listed out of expiry order, and the stock of 18 equals their sum, 10 + 5 + 3.
    writeFile("lots.txt", "A1,LATE,2027-06-30,10\nA1,FIRST,2027-01-31,5\nA1,NEXT,2027-03-31,3\n");
    JournalSale sale = saleOn("2026-12-13", 7);
    const SaleOutcome outcome = commitSale(sale);
    ASSERT_EQ(outcome.receipt, 1) << "short line " << outcome.shortLine;
    EXPECT_EQ(taken(sale.items[0]), "FIRST:5 NEXT:2 ");
    // lots.txt is rewritten in expiry order and keeps the emptied lot at 0. The stock follows: 18
    // − 7 = 11.
    EXPECT_EQ(readFile("lots.txt"), "A1,FIRST,2027-01-31,0\nA1,NEXT,2027-03-31,1\nA1,LATE,2027-06-30,10\n");
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,11\n");
    EXPECT_NE(readFile("sales_journal.jsonl")
                  .find("\"lots\":[{\"lot\":\"FIRST\",\"expiry\":\"2027-01-31\",\"quantity\":5},"
                        "{\"lot\":\"NEXT\",\"expiry\":\"2027-03-31\",\"quantity\":2}]"),
              std::string::npos)
        << "the journal line names the lots taken";
    Checkpoint checkpoint;
    ASSERT_EQ(readCheckpoint(checkpoint), CheckpointRead::Ok);
    EXPECT_EQ(checkpoint.lots, lotsNote(readFile("lots.txt"))) << "the checkpoint knows lots.txt as the sale left it";
}

// A sale hands the lots it wrote to the next read; whatever lots.txt holds
// after it (as written, a hand edit of the same length, a bad line) is read
// as a fresh parse reads it.
TEST_F(LotsTest, EveryReadOfLotsFileIsItsTextAfterASale)
{
    addProduct("A1", "Aspirin", 200, 15);
    // The CRLF line and the unsorted order test that the sale's rewrite reads as a fresh parse.
    writeFile("lots.txt", "A1,NEXT,2027-03-31,10\r\nA1,FIRST,2027-01-31,5\n");
    JournalSale sale = saleOn("2026-12-13", 2);
    ASSERT_EQ(commitSale(sale).receipt, 1);
    // Sorts by barcode, expiry and code before writing, so the comparison does not depend on the
    // order in which lots are read.
    auto freshParse = [] {
        std::vector<Lot> parsed;
        EXPECT_EQ(parseLotsFile(readBytes("lots.txt"), parsed).error, "");
        std::sort(parsed.begin(), parsed.end(), [](const Lot& a, const Lot& b) {
            return std::tie(a.barcode, a.expiry, a.code) < std::tie(b.barcode, b.expiry, b.code);
        });
        return lotsFileText(parsed);
    };
    for (const std::string edit : {"", "A1,FIRST,2027-01-31,2\nA1,NEXT,2027-03-31,10\n", "A1,FIRST,2027-01-31,x\n"}) {
        SCOPED_TRACE("lots.txt: " + (edit.empty() ? readBytes("lots.txt") : edit));
        if (!edit.empty())
            writeFile("lots.txt", edit);
        std::vector<Lot> read;
        // Only the third edit, with the quantity "x", is unreadable.
        const bool readable = edit.find('x') == std::string::npos;
        std::string out = run([&] { EXPECT_EQ(readLotsInto(read), readable); });
        if (readable) {
            EXPECT_EQ(lotsFileText(read), freshParse());
        } else {
            EXPECT_NE(out.find("Cannot read lots.txt line 1"), std::string::npos) << out;
        }
    }
    EXPECT_EQ(readFile("lots.txt"), "A1,FIRST,2027-01-31,x\n") << "a refused file is left as it is";
}

TEST_F(LotsTest, ALotIsSoldOnItsExpiryDateAndNeverAfter)
{
    addProduct("A1", "Aspirin", 200, 5);
    // OLD expired the day before the sale and TODAY expires on the sale's own day.
    writeFile("lots.txt", "A1,OLD,2026-12-12,3\nA1,TODAY,2026-12-13,2\n");
    JournalSale tooMany = saleOn("2026-12-13", 3);
    // Asking for 3 units when only 2 are in date refuses the whole sale with receipt 0 and reports
    // both counts.
    const SaleOutcome refused = commitSale(tooMany);
    EXPECT_EQ(refused.receipt, 0);
    EXPECT_EQ(refused.shortLine, 0);
    EXPECT_EQ(refused.available, 2) << "in date";
    EXPECT_EQ(refused.expired, 3);
    EXPECT_TRUE(tooMany.items[0].lots.empty());
    EXPECT_FALSE(std::filesystem::exists("sales_journal.jsonl")) << "nothing recorded";
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,5\n");

    JournalSale twoToday = saleOn("2026-12-13", 2);
    ASSERT_EQ(commitSale(twoToday).receipt, 1);
    EXPECT_EQ(taken(twoToday.items[0]), "TODAY:2 ");
    EXPECT_EQ(readFile("lots.txt"), "A1,OLD,2026-12-12,3\nA1,TODAY,2026-12-13,0\n");
    // 5 − 2 = 3: the three expired units stay counted in the stock.
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,3\n") << "the expired units stay on hand";
}

TEST_F(LotsTest, DeliveriesAddToTheirLotAndRefuseWhatWouldBreakTheSum)
{
    // A1 starts with no stock and no lots; B2 holds 4 units outside any lot.
    addProduct("A1", "Aspirin", 200, 0);
    addProduct("B2", "Bandage", 350, 4);
    std::string why;
    ASSERT_TRUE(receiveLot({"A1", "L1", "2027-01-31", 10}, "log one", why)) << why;
    ASSERT_TRUE(receiveLot({"A1", "L1", "2027-01-31", 5}, "log two", why)) << why;
    // A second delivery of the same lot and expiry adds to it, 10 + 5 = 15, and the stock follows.
    EXPECT_EQ(readFile("lots.txt"), "A1,L1,2027-01-31,15\n");
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,15\nB2,Bandage,3.50,4\n");
    EXPECT_EQ(readFile("stock_log.txt"), "log one\nlog two\n");

    const struct {
        Lot delivery;
        const char* why;
    } refusals[] = {
        {{"C3", "L1", "2027-01-31", 1}, "no product has the barcode C3"},
        {{"A1", "L1", "2027-02-28", 1}, "lot L1 of A1 is held with the expiry date 2027-01-31"},
        {{"A1", "L1", "2027-01-31", MAX_LOT_QUANTITY}, "that would put more than 1000000 units in one lot"},
        {{"B2", "L1", "2027-01-31", 1}, "B2 has a stock of 4 that is in no lot"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.why);
        // The message "never logged" must not reach stock_log.txt.
        EXPECT_FALSE(receiveLot(refusal.delivery, "never logged", why));
        EXPECT_EQ(why.rfind(refusal.why, 0), 0u) << why;
    }
    EXPECT_EQ(readFile("lots.txt"), "A1,L1,2027-01-31,15\n") << "nothing changed";
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,15\nB2,Bandage,3.50,4\n");
    EXPECT_EQ(readFile("stock_log.txt"), "log one\nlog two\n");
}

TEST_F(LotsTest, WriteOffEmptiesExpiredLotsOnlyAndLogsEach)
{
    addProduct("A1", "Aspirin", 200, 9);
    addProduct("B2", "Bandage", 350, 4);
    // GONE and OLD are expired and hold units, TODAY expires on the day given, and EMPTY is
    // expired but already empty.
    writeFile("lots.txt", "A1,GONE,2026-12-01,3\nA1,TODAY,2026-12-13,6\nB2,OLD,2026-11-30,4\nB2,EMPTY,2026-01-01,0\n");
    std::vector<Lot> writtenOff;
    std::string why;
    ASSERT_TRUE(writeOffExpired(
        "2026-12-13", [](const Lot& lot) { return writtenOffLogLine("pharma", lot); }, writtenOff, why))
        << why;
    // Only expired lots holding units are written off, so EMPTY is skipped.
    ASSERT_EQ(writtenOff.size(), 2u);
    EXPECT_EQ(writtenOff[0].code, "GONE");
    EXPECT_EQ(writtenOff[1].quantity, 4) << "the lot as it was";
    // Written-off lots stay in the file at 0 units, and B2's lots are listed in expiry order.
    EXPECT_EQ(readFile("lots.txt"),
              "A1,GONE,2026-12-01,0\nA1,TODAY,2026-12-13,6\nB2,EMPTY,2026-01-01,0\nB2,OLD,2026-11-30,0\n");
    // Stock drops by the units written off: 9 − 3 = 6 and 4 − 4 = 0.
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,6\nB2,Bandage,3.50,0\n");
    const std::vector<std::string> log = [&] {
        std::vector<std::string> lines;
        std::string text = readFile("stock_log.txt");
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }();
    ASSERT_EQ(log.size(), 2u);
    StockLogEntry entry;
    ASSERT_TRUE(parseStockLogLine(log[0], entry)) << log[0];
    EXPECT_EQ(entry.admin, "pharma");
    EXPECT_EQ(entry.action, "written-off");
    EXPECT_EQ(entry.lot.barcode + " " + entry.lot.code + " " + std::to_string(entry.lot.quantity), "A1 GONE 3");
    EXPECT_EQ(entry.reason, "expired on 2026-12-01");

    // A second run on the same day finds nothing to write off and appends nothing; the log keeps
    // its two lines and their line ends.
    ASSERT_TRUE(writeOffExpired(
        "2026-12-13", [](const Lot& lot) { return writtenOffLogLine("pharma", lot); }, writtenOff, why));
    EXPECT_TRUE(writtenOff.empty()) << "nothing left to write off";
    EXPECT_EQ(readFile("stock_log.txt").size(), (log[0] + log[1]).size() + 2);
}

// lots.txt is saved before products.txt: a stop between the two leaves
// lots.txt ahead, and the next start makes the stock follow it.
TEST_F(LotsTest, TheStockFollowsTheLotsAtTheNextStart)
{
    writeFile("products.txt", "A1,Aspirin,2.00,10\nB2,Bandage,3.50,4\n");
    writeFile("lots.txt", "A1,L1,2027-01-31,10\nA1,L2,2027-02-28,5\n");
    // A1's stock of 10 is raised to its lots' 10 + 5 = 15, and B2, held in no lot, keeps its 4.
    ASSERT_TRUE(openStore());
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,15\nB2,Bandage,3.50,4\n");
}

TEST_F(LotsTest, MenusKeepTheStockOfAProductInLotsWithItsLots)
{
    addProduct("A1", "Aspirin", 200, 3);
    addProduct("B2", "Bandage", 350, 0);
    writeFile("lots.txt", "A1,L1,2030-01-31,3\nB2,EMPTY,2030-01-31,0\n");

    // Setting A1's stock to 5 is refused because its stock changes only with its lots.
    feed("A1\nAspirin\n2.00\n5\n");
    std::string out = run([] { addOrUpdateProduct(); });
    EXPECT_NE(out.find("\xE2\x9D\x8C Aspirin is kept in lots: its stock changes only with them"), std::string::npos)
        << out;
    feed("A1\n");
    out = run([] { deleteProduct(); });
    EXPECT_NE(out.find("\xE2\x9D\x8C Aspirin still holds 3 units in lots"), std::string::npos) << out;
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,3\nB2,Bandage,3.50,0\n");

    // B2 holds no units, so it can be deleted, and its empty lot goes with it.
    feed("B2\n");
    out = run([] { deleteProduct(); });
    EXPECT_NE(out.find("Product deleted successfully!"), std::string::npos) << out;
    EXPECT_EQ(readFile("lots.txt"), "A1,L1,2030-01-31,3\n") << "its empty lots went with it";
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,3\n");
}

TEST_F(LotsTest, TheCartAndTheLowStockAlertCountUnitsInDateOnly)
{
    const std::string today = localToday();
    Product& aspirin = addProduct("A1", "Aspirin", 200, 12);
    // The dates are relative to today so the test never ages: 8 units expired yesterday and 4
    // expire today.
    writeFile("lots.txt", "A1,OLD," + datePlusDays(today, -1) + ",8\nA1,NEW," + today + ",4\n");
    ASSERT_TRUE(refreshStore());
    // Only the 4 units still in date count for the cart.
    EXPECT_EQ(stockForCart(aspirin), 4);
    feed("5\n");
    std::string out = run([&] { addToCart(aspirin); });
    EXPECT_NE(out.find("\xE2\x9D\x8C Not enough stock in date for Aspirin! (In date: 4, expired: 8; expired units "
                       "are never sold)"),
              std::string::npos)
        << out;
    EXPECT_EQ(cartCount, 0);
    feed("2\n");
    // Taking 2 of the 4 units in date leaves 2, which sets off the low stock warning.
    out = run([&] { addToCart(aspirin); });
    EXPECT_NE(out.find("LOW STOCK WARNING: Aspirin (Remaining: 2)"), std::string::npos) << out;
    EXPECT_EQ(cartCount, 1);
}

} // namespace
