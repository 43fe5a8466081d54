// Lots on both stores, one table run against the folder's text files and a
// PostgreSQL database: first expiring first out within the sale's one step,
// deliveries and write-offs as one change each, two counters selling from
// the same lots at once; and, on the database, lots carried by the store's
// import and export.
#include "../sample_sales.h"
#include "../whole_journal.h"
#include "test_database.h"
#include "two_homes.h"

#include "store/lot_rules.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/pg_store_contents.h"
#include "store/store_config.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

class LotsStoreTest : public TwoHomesTest {
protected:
    // "CODE:QUANTITY ..." of one product's lots as the store holds them now, by expiry date.
    static std::string lotsHeld(const std::string& barcode)
    {
        // The store lock is taken and the store reloaded before `lots` is read, so the text shows
        // what the store kept rather than what this process last wrote. The expected strings take
        // the reloaded order to be by expiry date.
        StoreLock lock;
        EXPECT_TRUE(reloadStore());
        std::string text;
        // Only this product's lots are listed. A lot sold or written off down to zero still shows,
        // as "TODAY:0", so emptied lots stay in the store.
        for (const Lot& lot : lots) {
            if (lot.barcode == barcode)
                text += (text.empty() ? "" : " ") + lot.code + ":" + std::to_string(lot.quantity);
        }
        return text;
    }

    // Reads the product's stock after the same locked reload. It records a failure and returns -1
    // when no product has the barcode, so the calling test keeps running.
    static int stockHeld(const std::string& barcode)
    {
        StoreLock lock;
        EXPECT_TRUE(reloadStore());
        for (int i = 0; i < productCount; ++i) {
            if (products[i].barcode == barcode)
                return products[i].stock;
        }
        ADD_FAILURE() << "no product " << barcode;
        return -1;
    }

    // The second argument to receiveLot is the stock log line, checked later as "received A1 of
    // AMX". An ASSERT inside this helper only leaves the helper, not the test.
    static void receive(const char* barcode, const char* code, const char* expiry, int quantity)
    {
        std::string why;
        ASSERT_TRUE(receiveLot({barcode, code, expiry, quantity}, std::string("received ") + code + " of " + barcode,
                               why))
            << why;
    }

    // The default time's date, 2026-12-06, is the day the tests measure expiry against.
    static JournalSale saleOf(const Product& product, int quantity, const char* time = "2026-12-06T14:16:09+08:00")
    {
        return oneLineSale(product.barcode, product.name, product.price, quantity, time);
    }

    // Lists the lots a journal line took, in the order the sale took them.
    static std::string taken(const JournalItem& item)
    {
        std::string text;
        for (const LotTaken& lot : item.lots)
            text += (text.empty() ? "" : " ") + lot.code + ":" + std::to_string(lot.quantity);
        return text;
    }
};

// On 2026-12-06: OLD expired the day before, TODAY expires that day (still
// sold), SOON and LATER after it.
TEST_P(LotsStoreTest, ASaleTakesTheLotsInDateFirstExpiringFirstAndNeverAnExpiredUnit)
{
    // The stock starts at 0, since a delivery is refused for a product holding stock that is in no
    // lot.
    Product& amox = addProduct("AMX", "Amoxicillin", 1200, 0);
    // The lots are received out of expiry order, so the order a sale takes them in must come from
    // their dates, not from the order they were delivered.
    receive("AMX", "LATER", "2027-03-31", 10);
    receive("AMX", "OLD", "2026-12-05", 4);
    receive("AMX", "SOON", "2026-12-20", 3);
    receive("AMX", "TODAY", "2026-12-06", 2);
    // 10 + 4 + 3 + 2 = 19: the expired OLD units still count in stock.
    ASSERT_EQ(stockHeld("AMX"), 19);

    // Each row runs on the store the row before it left. The second row: SOON:1 + LATER:10 = 11
    // units in date, fewer than 12, so the sale is refused with available 11 and expired 4.
    const struct {
        const char* label;
        int quantity;
        const char* lotsTaken; // "" when refused
        int available, expired;
        const char* lotsAfter;
    } sales[] = {
        {"the lot expiring today first, then the next", 4, "TODAY:2 SOON:2", 0, 0, "OLD:4 TODAY:0 SOON:1 LATER:10"},
        {"more than the units in date: refused, the expired counted apart", 12, "", 11, 4,
         "OLD:4 TODAY:0 SOON:1 LATER:10"},
        {"every unit in date, across two lots", 11, "SOON:1 LATER:10", 0, 0, "OLD:4 TODAY:0 SOON:0 LATER:0"},
        {"only expired units left", 1, "", 0, 4, "OLD:4 TODAY:0 SOON:0 LATER:0"},
    };
    // Only sales that went through use a receipt number, so after a refusal the next sale is still
    // receipt 2.
    int receipts = 0;
    for (const auto& s : sales) {
        SCOPED_TRACE(s.label);
        JournalSale sale = saleOf(amox, s.quantity);
        const SaleOutcome outcome = commitSale(sale);
        // An empty lotsTaken string marks a sale expected to be refused.
        const bool sold = *s.lotsTaken != '\0';
        EXPECT_EQ(outcome.receipt, sold ? ++receipts : 0);
        // A refused sale leaves its line's lots empty.
        EXPECT_EQ(taken(sale.items[0]), s.lotsTaken);
        if (!sold) {
            // shortLine counts lines from 0, so 0 names the sale's only line.
            EXPECT_EQ(outcome.shortLine, 0);
            EXPECT_EQ(outcome.available, s.available);
            EXPECT_EQ(outcome.expired, s.expired);
        }
        EXPECT_EQ(lotsHeld("AMX"), s.lotsAfter);
    }
    // Only OLD's 4 expired units are left.
    EXPECT_EQ(stockHeld("AMX"), 4) << "the product's stock is its lots' sum";

    // The lots taken are kept in the journal line, chained with the rest.
    JournalRead journal;
    std::string why;
    // The journal holds only the two sales that went through, in order.
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    EXPECT_EQ(journal.brokenLine, 0) << journal.why;
    ASSERT_EQ(journal.sales.size(), 2u);
    EXPECT_EQ(taken(journal.sales[0].items[0]), "TODAY:2 SOON:2");
    EXPECT_EQ(taken(journal.sales[1].items[0]), "SOON:1 LATER:10");
}

TEST_P(LotsStoreTest, ASaleOfProductsWithAndWithoutLotsIsOneStepAndAShortLineLeavesEveryLotAsItWas)
{
    Product& amox = addProduct("AMX", "Amoxicillin", 1200, 0);
    Product& gauze = addProduct("GZ", "Gauze", 300, 5);
    receive("AMX", "A1", "2027-01-31", 6);
    JournalSale sale = saleOf(amox, 2);
    // A second line for 6 units of gauze at 300 each, amount 1800, against a stock of 5 that is
    // held in no lot.
    sale.items.push_back({gauze.barcode, gauze.name, 6, gauze.price, 1800, {}});
    // The gauze line is short, so the whole sale is refused and the amoxicillin line takes nothing
    // from A1.
    const SaleOutcome outcome = commitSale(sale);
    EXPECT_EQ(outcome.receipt, 0);
    EXPECT_EQ(outcome.shortLine, 1);
    EXPECT_EQ(outcome.available, 5);
    EXPECT_EQ(outcome.expired, 0) << "the other line's lots are not this line's";
    EXPECT_EQ(lotsHeld("AMX"), "A1:6");
    EXPECT_EQ(stockHeld("AMX"), 6);

    // With 5 units of gauze the sale fits the stock.
    sale.items[1].quantity = 5;
    EXPECT_EQ(commitSale(sale).receipt, 1);
    EXPECT_EQ(taken(sale.items[0]), "A1:2");
    // A product without lots sells straight from its stock, which drops to 0, and records no lots.
    EXPECT_TRUE(sale.items[1].lots.empty());
    EXPECT_EQ(lotsHeld("AMX"), "A1:4");
    EXPECT_EQ(stockHeld("GZ"), 0);
}

TEST_P(LotsStoreTest, ADeliveryIsOneChangeAndABadOneChangesNothing)
{
    addProduct("AMX", "Amoxicillin", 1200, 0);
    addProduct("GZ", "Gauze", 300, 7);
    receive("AMX", "A1", "2027-01-31", 6);
    // The same code with the same expiry adds to the lot already held rather than making a second
    // one.
    receive("AMX", "A1", "2027-01-31", 4); // more of the same lot
    EXPECT_EQ(lotsHeld("AMX"), "A1:10");
    EXPECT_EQ(stockHeld("AMX"), 10);
    // receiveLot also brings the in-memory lots and products up to date, not only the store.
    ASSERT_EQ(lots.size(), 1u) << "the lots in memory follow";
    EXPECT_EQ(lots[0].quantity, 10);
    EXPECT_EQ(products[0].stock, 10);
    EXPECT_EQ(products[1].stock, 7);

    const struct {
        const char* label;
        Lot delivery;
        const char* because;
    } refused[] = {
        {"unknown barcode", {"NOPE", "A2", "2027-01-31", 1}, "no product has the barcode NOPE"},
        {"a lot held with another expiry date", {"AMX", "A1", "2027-02-28", 1}, "expiry date 2027-01-31"},
        {"more than a lot may hold", {"AMX", "A1", "2027-01-31", MAX_LOT_QUANTITY},
         "more than 1000000 units in one lot"},
        {"a product with stock in no lot", {"GZ", "G1", "2027-01-31", 1},
         "GZ has a stock of 7 that is in no lot; set its stock to 0"},
    };
    // Each refused delivery must leave the lots, the stock and the log as they were.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.label);
        std::string why;
        EXPECT_FALSE(receiveLot(r.delivery, "not kept", why));
        EXPECT_NE(why.find(r.because), std::string::npos) << why;
    }
    EXPECT_EQ(lotsHeld("AMX"), "A1:10");
    EXPECT_EQ(stockHeld("AMX"), 10);
    std::string log;
    ASSERT_EQ(readStockLog(log), LogRead::Ok);
    // Only the two accepted deliveries are logged. The "not kept" lines of the refused ones never
    // appear.
    EXPECT_EQ(log, "received A1 of AMX\nreceived A1 of AMX\n");
}

TEST_P(LotsStoreTest, AWriteOffTakesEveryExpiredUnitOutOfStockAndLogsEachLot)
{
    addProduct("AMX", "Amoxicillin", 1200, 0);
    addProduct("IBU", "Ibuprofen", 500, 0);
    addProduct("GZ", "Gauze", 300, 7);
    receive("AMX", "OLD", "2026-12-05", 4);
    receive("AMX", "TODAY", "2026-12-06", 2);
    // I1 expired long before the write-off date.
    receive("IBU", "I1", "2026-01-01", 3);
    receive("IBU", "I2", "2028-01-01", 5);
    std::vector<Lot> writtenOff;
    std::string why;
    auto logLine = [](const Lot& lot) { return "wrote off " + std::to_string(lot.quantity) + " of " + lot.code; };
    // Lots that expire before 2026-12-06 are written off. TODAY, which expires on that day, stays,
    // just as a sale on that day may still take it.
    ASSERT_TRUE(writeOffExpired("2026-12-06", logLine, writtenOff, why)) << why;
    // Only OLD and I1 are written off, AMX's lot before IBU's.
    ASSERT_EQ(writtenOff.size(), 2u);
    EXPECT_EQ(writtenOff[0].code, "OLD");
    // The entry carries the quantity from before it was zeroed, which is why logLine can print 4.
    EXPECT_EQ(writtenOff[0].quantity, 4) << "the lot as it was";
    EXPECT_EQ(writtenOff[1].code, "I1");
    EXPECT_EQ(lotsHeld("AMX"), "OLD:0 TODAY:2");
    EXPECT_EQ(lotsHeld("IBU"), "I1:0 I2:5");
    EXPECT_EQ(stockHeld("AMX"), 2);
    EXPECT_EQ(stockHeld("IBU"), 5);
    // Gauze, whose stock is in no lot, is untouched.
    EXPECT_EQ(stockHeld("GZ"), 7);
    std::string log;
    ASSERT_EQ(readStockLog(log), LogRead::Ok);
    // The search uses find because the log also holds the earlier "received" lines.
    EXPECT_NE(log.find("wrote off 4 of OLD\nwrote off 3 of I1\n"), std::string::npos) << log;

    // Nothing left to write off: nothing changes, nothing is logged.
    ASSERT_TRUE(writeOffExpired("2026-12-06", logLine, writtenOff, why)) << why;
    // The vector is emptied on a run that finds nothing, and the call still succeeds.
    EXPECT_TRUE(writtenOff.empty());
    std::string logAfter;
    ASSERT_EQ(readStockLog(logAfter), LogRead::Ok);
    EXPECT_EQ(logAfter, log);
}

// Two counters, each a process with its own connection, sell one unit at a
// time from the same two lots at once, more sales than units: each unit is
// sold once, the soonest lot first, and no lot goes below zero.
TEST_P(LotsStoreTest, TwoCountersSellingFromTheSameLotsAtOnceNeverTakeALotBelowZero)
{
    Product& amox = addProduct("AMX", "Amoxicillin", 1200, 0);
    receive("AMX", "SOON", "2026-12-20", 3);
    receive("AMX", "LATER", "2027-03-31", 4);
    // OLD expired on 2026-11-30, before the sale date, so its 5 units can never be sold; 3 + 4 = 7
    // units are in date.
    receive("AMX", "OLD", "2026-11-30", 5);
    // A copy is taken before resetStore, so the children never read through the reference once the
    // store's tables are reset.
    const Product sold = amox;
    resetStore(); // each counter opens its own connection
    // The pipe is a starting gate: each child blocks in read until the parent writes its byte.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    constexpr int COUNTERS = 2, TRIES = 6;
    std::vector<pid_t> counters;
    for (int c = 0; c < COUNTERS; ++c) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char byte;
            int code = 0;
            // Exit codes: 100 means the child could not open the store, 101 a refusal for the
            // wrong reason, and anything else the number of sales it recorded, from 0 to TRIES.
            if (read(go[0], &byte, 1) != 1 || !selectStore() || !openStore())
                _exit(100);
            for (int n = 0; n < TRIES; ++n) {
                JournalSale sale = saleOf(sold, 1);
                const SaleOutcome outcome = commitSale(sale);
                if (outcome.receipt > 0)
                    ++code;
                else if (outcome.shortLine != 0 || outcome.available != 0 || outcome.expired != 5)
                    _exit(101); // refused, but not for want of units in date
            }
            // Closes this child's store connection before it exits.
            resetStore();
            _exit(code);
        }
        counters.push_back(child);
    }
    close(go[0]);
    // One byte per child: "gg" holds COUNTERS bytes.
    ASSERT_EQ(write(go[1], "gg", COUNTERS), COUNTERS); // both start at once
    close(go[1]);
    int recorded = 0;
    for (pid_t child : counters) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Codes 100 and 101 are above TRIES, so a child that failed makes this assertion fail.
        ASSERT_LE(WEXITSTATUS(status), TRIES) << "exit status " << WEXITSTATUS(status);
        recorded += WEXITSTATUS(status);
    }
    // 2 × 6 = 12 tries against 7 units in date: exactly 7 succeed, whichever counter made them.
    EXPECT_EQ(recorded, 7) << "every unit in date sold once";
    ASSERT_TRUE(selectStore());
    EXPECT_EQ(lotsHeld("AMX"), "OLD:5 SOON:0 LATER:0");
    EXPECT_EQ(stockHeld("AMX"), 5);
    // The first three sales in the chain took the lot expiring first.
    JournalRead journal;
    std::string why;
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    ASSERT_EQ(journal.sales.size(), 7u);
    EXPECT_EQ(journal.brokenLine, 0) << journal.why;
    // Whichever counter made them, the sales in the chain take SOON's 3 units first and then
    // LATER's 4.
    for (size_t i = 0; i < journal.sales.size(); ++i)
        EXPECT_EQ(taken(journal.sales[i].items[0]), i < 3 ? "SOON:1" : "LATER:1") << "sale " << i + 1;
}

TEST_P(LotsStoreTest, ADeletedProductTakesItsLotsWithIt)
{
    addProduct("AMX", "Amoxicillin", 1200, 0);
    addProduct("GZ", "Gauze", 300, 7);
    receive("AMX", "A1", "2027-01-31", 6);
    {
        StoreLock lock;
        ASSERT_TRUE(reloadStore());
        // Copying the last product over the first and shrinking the count deletes AMX.
        products[0] = products[1];
        productCount = 1;
        ASSERT_TRUE(saveProducts());
    }
    // Saving the products removed AMX's lot from the store as well, and the reload leaves `lots`
    // empty.
    EXPECT_EQ(lotsHeld("AMX"), "");
    EXPECT_TRUE(lots.empty());
}

// `pos db import` and `pos db export` move a store's lots and stock log
// with the rest; an import whose lots and stock disagree keeps nothing.
INSTANTIATE_TEST_SUITE_P(Homes, LotsStoreTest, ::testing::Values(Home::TextFiles, Home::Database), homeName);

// This test runs on the database only: it imports into a fresh schema, then exports.
TEST(DatabaseMoveTest, ImportAndExportCarryTheLotsAndTheStockLog)
{
    auto product = [](const char* barcode, int stock) {
        Product p{};
        std::snprintf(p.barcode, sizeof p.barcode, "%s", barcode);
        std::snprintf(p.name, sizeof p.name, "Product %s", barcode);
        p.price = 100;
        p.stock = stock;
        return p;
    };
    StoreContents store;
    store.products = {product("AMX", 8), product("GZ", 7)};
    // AMX's stock, 8, equals 5 + 3 + 0. The zero-quantity lot Z9 must survive the move as well.
    store.lots = {{"AMX", "A1", "2026-12-31", 5}, {"AMX", "B0", "2027-01-31", 3}, {"AMX", "Z9", "2027-01-31", 0}};
    store.stockLog = "received A1\nreceived B0\nwrote off Z9"; // the last line cut short, as a stop leaves it

    // Every case imports into the same database, so the two refused cases must leave it empty for
    // the last one.
    const struct {
        const char* label;
        std::vector<Product> products;
        std::vector<Lot> lots;
        const char* refusal; // "" when imported
    } cases[] = {
        {"a product's stock is not its lots' sum", {product("AMX", 9), product("GZ", 7)}, store.lots,
         "product AMX has a stock of 9 but its lots hold 8 units"},
        {"a lot of no product", store.products, {store.lots[0], store.lots[1], {"ZZ", "L", "2027-01-31", 1}},
         "lots are held for ZZ, which is no product"},
        {"products and lots that agree", store.products, store.lots, ""},
    };
    std::string conninfo, why;
    ASSERT_TRUE(makeTestDatabase(conninfo));
    PgConnection db(conninfo);
    int version = 0;
    ASSERT_TRUE(db.connect(why)) << why;
    // The schema is new, so setUpSchema reports it as Created.
    ASSERT_EQ(setUpSchema(db, version, why), SchemaSetUp::Created) << why;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the full store, so the stock log is the same in every case.
        StoreContents imported = store;
        imported.products = c.products;
        imported.lots = c.lots;
        const ImportOutcome outcome = importStore(db, imported, why);
        std::string held;
        ASSERT_TRUE(describeDatabaseStore(db, held, why)) << why;
        if (*c.refusal) {
            EXPECT_EQ(outcome, ImportOutcome::Failed);
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
            // An empty description after a refusal shows that the import keeps nothing.
            EXPECT_EQ(held, "") << "nothing kept";
        } else {
            ASSERT_EQ(outcome, ImportOutcome::Imported) << why;
            // The cut-short last log line still counts as a line: 3.
            EXPECT_EQ(held, "2 products, 3 lots, 3 stock log lines");
        }
    }
    StoreContents exported;
    // This reads back what the last case, the one that succeeded, imported.
    ASSERT_TRUE(readDatabaseStore(db, exported, why)) << why;
    ASSERT_EQ(exported.lots.size(), store.lots.size());
    // The lots must come back field for field, in the order they were imported.
    for (size_t i = 0; i < store.lots.size(); ++i) {
        EXPECT_EQ(exported.lots[i].barcode, store.lots[i].barcode);
        EXPECT_EQ(exported.lots[i].code, store.lots[i].code);
        EXPECT_EQ(exported.lots[i].expiry, store.lots[i].expiry);
        EXPECT_EQ(exported.lots[i].quantity, store.lots[i].quantity);
    }
    // The log comes back byte for byte, including the missing final newline.
    EXPECT_EQ(exported.stockLog, store.stockLog);
}

} // namespace
