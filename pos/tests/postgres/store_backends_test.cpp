// The store's door, one table of behaviours run against both homes: the
// folder's text files and a PostgreSQL database.
#include "../sample_sales.h"
#include "../whole_journal.h"
#include "test_database.h"
#include "two_homes.h"

#include "shop/journal_tally.h"
#include "shop/report_tables.h"
#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#include "store/store_config.h"
#include "store/text/journal.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// The store's sums of the sales of `journal`.
bool sumJournal(const JournalRead& journal, const std::string& from, const std::string& to, SalesSums& sums,
                std::string& why)
{
    // The journal lines are tallied on this side and handed to sumSales together with the count of
    // sales read. On the database, sumSales fails when its rows do not add up to those lines, as a
    // later test shows.
    return sumSales(static_cast<long long>(journal.sales.size()), sumJournalSales(journal.sales, from, to), from, to,
                    sums, why);
}

class StoreBackendTest : public TwoHomesTest {
protected:
    // As the program finds the store at its next start.
    static void reopen()
    {
        // resetStore drops this process's store state. selectStore and openStore then load it
        // again as a new start would, so later checks see only what was kept.
        resetStore();
        ASSERT_TRUE(selectStore());
        ASSERT_TRUE(openStore());
    }

    // Each line's amount is quantity × price, and the total is their sum. taxableOf splits off the
    // taxable part, and VAT is the remainder, so taxable + vat always equals the total. Example: 2
    // × 1025 + 1 × 550 = 2600, and cash of 5000 gives change of 2400.
    static JournalSale saleOf(const std::vector<std::pair<Product*, int>>& lines, Centavos cash)
    {
        JournalSale sale;
        sale.time = "2026-12-06T14:16:09+08:00";
        sale.cashier = "ana";
        for (auto [product, quantity] : lines) {
            const Centavos amount = quantity * product->price;
            sale.items.push_back({product->barcode, product->name, quantity, product->price, amount, {}});
            sale.total += amount;
        }
        sale.taxable = taxableOf(sale.total);
        sale.vat = sale.total - sale.taxable;
        sale.cash = cash;
        sale.change = cash - sale.total;
        return sale;
    }

    // One line per product in table order, with the price passed through formatAmount (550 prints
    // as "5.50").
    static std::string productList()
    {
        std::string text;
        for (int i = 0; i < productCount; ++i)
            text += std::string(products[i].barcode) + "," + products[i].name + "," + formatAmount(products[i].price) +
                    "," + std::to_string(products[i].stock) + "\n";
        return text;
    }
};

TEST_P(StoreBackendTest, EveryTableSurvivesTheNextStartInItsOrder)
{
    addProduct("B2", "Biogesic", 550, 10);
    addProduct("A1", "Aspirin", 1025, 3);
    addProduct("C3", "Cetirizine", 900, 7);
    {
        StoreLock lock;
        ASSERT_TRUE(reloadStore());
        // B2's stock goes from 10 to 15.
        products[0].stock += 5;                   // an existing product's stock added
        std::snprintf(products[2].name, sizeof products[2].name, "Cetirizine 10mg");
        // Copying the last product over the middle one and shrinking the count deletes A1 and
        // keeps B2 before C3.
        products[1] = products[2];                // the middle one deleted
        --productCount;
        ASSERT_TRUE(saveProducts());
    }
    // A password with a comma checks that it is stored whole, not split.
    storeCashier({"ana", "pw,with comma"});
    storeCashier({"ben", "x"});
    storeAdmin({"boss", "secret", 0});

    reopen();
    EXPECT_EQ(productList(), "B2,Biogesic,5.50,15\nC3,Cetirizine 10mg,9.00,7\n");
    ASSERT_EQ(cashierCount, 2);
    EXPECT_STREQ(cashiers[0].username, "ana");
    EXPECT_STREQ(cashiers[0].password, "pw,with comma");
    EXPECT_STREQ(cashiers[1].username, "ben");
    ASSERT_EQ(adminCount, 2);
    EXPECT_STREQ(admins[0].username, "orvapharmacy"); // the master admin a new store starts with
    EXPECT_EQ(admins[0].isMaster, 1);
    EXPECT_STREQ(admins[1].username, "boss");
    EXPECT_EQ(admins[1].isMaster, 0);
}

TEST_P(StoreBackendTest, SalesAreNumberedInOrderTakeTheirStockAndFormOneChain)
{
    Product& aspirin = addProduct("A1", "Aspirin", 1025, 5);
    Product& biogesic = addProduct("B2", "Biogesic", 550, 4);
    // 2 × 1025 + 550 = 2600.
    JournalSale first = saleOf({{&aspirin, 2}, {&biogesic, 1}}, 5000);
    const SaleOutcome one = commitSale(first);
    JournalSale second = saleOf({{&biogesic, 3}}, 2000);
    const SaleOutcome two = commitSale(second);
    EXPECT_EQ(one.receipt, 1);
    EXPECT_EQ(two.receipt, 2);
    // shortLine is -1 when no line is short.
    EXPECT_EQ(one.shortLine, -1);

    // The printer's copy is in the counter's folder either way.
    EXPECT_EQ(readFile("receipt0001.txt"), receiptText(first));
    EXPECT_EQ(readFile("receipt0002.txt"), receiptText(second));

    reopen();
    // A1: 5 - 2 = 3. B2: 4 - 1 - 3 = 0.
    EXPECT_EQ(productList(), "A1,Aspirin,10.25,3\nB2,Biogesic,5.50,0\n");
    JournalRead journal;
    std::string why;
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    EXPECT_EQ(journal.brokenLine, 0) << journal.why;
    ASSERT_EQ(journal.sales.size(), 2u);
    EXPECT_EQ(journal.sales[0].receipt, 1);
    EXPECT_EQ(journal.sales[0].items.size(), 2u);
    // 3 × 550 = 1650.
    EXPECT_EQ(journal.sales[1].total, 1650);
    std::vector<int> numbers = storedReceiptNumbers();
    // The numbers are sorted first, since the store may return them in any order.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
}

TEST_P(StoreBackendTest, ASaleShortOfStockRecordsNothingAndNamesItsLine)
{
    Product& aspirin = addProduct("A1", "Aspirin", 1025, 5);
    Product& biogesic = addProduct("B2", "Biogesic", 550, 2);
    // `gone` is never added, so the store holds no product with barcode Z9.
    Product gone{};
    std::snprintf(gone.barcode, sizeof gone.barcode, "Z9");
    std::snprintf(gone.name, sizeof gone.name, "Deleted");
    const struct {
        const char* label;
        std::vector<std::pair<Product*, int>> lines;
        // shortLine is the 0-based index of the first line the stock cannot cover, and available
        // is that product's stock.
        int shortLine, available;
    } cases[] = {
        {"second line short", {{&aspirin, 1}, {&biogesic, 3}}, 1, 2},
        {"first line short", {{&aspirin, 6}, {&biogesic, 1}}, 0, 5},
        {"product deleted meanwhile", {{&gone, 1}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        JournalSale sale = saleOf(c.lines, 100000);
        const SaleOutcome outcome = commitSale(sale);
        EXPECT_EQ(outcome.receipt, 0);
        EXPECT_EQ(outcome.shortLine, c.shortLine);
        EXPECT_EQ(outcome.available, c.available);
    }
    reopen();
    // After three refused sales, no product's stock has changed.
    EXPECT_EQ(productList(), "A1,Aspirin,10.25,5\nB2,Biogesic,5.50,2\n");
    JournalRead journal;
    std::string why;
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    EXPECT_TRUE(journal.sales.empty());
    EXPECT_TRUE(storedReceiptNumbers().empty());
    // A refused sale prints no receipt file.
    EXPECT_FALSE(std::filesystem::exists("receipt0001.txt"));
}

TEST_P(StoreBackendTest, TheActivityLogKeepsEveryLineInOrder)
{
    std::string log;
    // Before the first append, the log reads as Missing rather than as empty.
    EXPECT_EQ(readActivityLog(log), LogRead::Missing);
    appendActivity("ana - Logged in at 09:00:00 06/12/2026\n");
    appendActivity("ana - Logged out at 17:00:00 06/12/2026\n");
    EXPECT_EQ(readActivityLog(log), LogRead::Ok);
    EXPECT_EQ(log, "ana - Logged in at 09:00:00 06/12/2026\nana - Logged out at 17:00:00 06/12/2026\n");
}

// The report's sums, however the store adds them up, are those of the
// journal's sales: printed, they match the report made from the sales read.
TEST_P(StoreBackendTest, TheReportSumsAreThoseOfTheJournalsSales)
{
    Product& aspirin = addProduct("A1", "Aspirin", 1025, 50);
    Product& biogesic = addProduct("B2", "Biogesic", 550, 50);
    const struct {
        const char* time;
        const char* cashier;
        std::vector<std::pair<Product*, int>> lines;
    } sold[] = {
        {"2026-11-30T23:59:59+08:00", "ana", {{&aspirin, 1}}},
        {"2026-12-01T08:00:00+08:00", "ben", {{&aspirin, 2}, {&biogesic, 3}}},
        {"2026-12-01T19:30:00+08:00", "ana", {{&biogesic, 1}, {&aspirin, 1}, {&biogesic, 2}}},
        {"2026-12-03T00:00:00+08:00", "ben", {{&biogesic, 4}}},
    };
    for (const auto& s : sold) {
        JournalSale sale = saleOf(s.lines, 100000);
        sale.time = s.time;
        sale.cashier = s.cashier;
        ASSERT_GT(commitSale(sale).receipt, 0);
        // Renaming Biogesic after each sale makes later sales carry a different name than earlier
        // ones.
        std::snprintf(biogesic.name, sizeof biogesic.name, "Biogesic %s", s.cashier); // the last sale's name shows
    }
    JournalRead journal;
    std::string why;
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    const struct {
        const char* from;
        const char* to;
        long long sales;
    } ranges[] = {
        {"2000-01-01", "2099-12-31", 4}, {"2026-12-01", "2026-12-01", 2}, {"2026-12-01", "2026-12-03", 3},
        {"2026-12-02", "2026-12-02", 0}, {"2026-11-30", "2026-11-30", 1},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::string(r.from) + " to " + r.to);
        SalesSums sums;
        ASSERT_TRUE(sumJournal(journal, r.from, r.to, sums, why)) << why;
        EXPECT_EQ(sums.all.sales, r.sales);
        // open_memstream collects the printed report in memory. The stream is closed before text
        // and size are read, since they are only final after the close.
        auto printed = [&](auto&& what) {
            char* text = nullptr;
            size_t size = 0;
            FILE* out = open_memstream(&text, &size);
            printReport(out, what, r.from, r.to, true);
            std::fclose(out);
            std::string result(text, size);
            std::free(text);
            return result;
        };
        // The report printed from the store's sums must match, character for character, the report
        // printed from the journal's sales.
        EXPECT_EQ(printed(sums), printed(journal.sales));
    }
}

INSTANTIATE_TEST_SUITE_P(Homes, StoreBackendTest, ::testing::Values(Home::TextFiles, Home::Database), homeName);

// What only the database store has to show: several counters write to it
// without sharing a folder lock.
class DatabaseStoreTest : public StoreBackendTest {};

// This counter adds 5 to A1's stock over its stale table while another counter has sold 4, so 10 -
// 4 + 5 = 11 only if saveProducts writes the change rather than its own copy of the row.
TEST_P(DatabaseStoreTest, AProductSaveWritesOnlyWhatChangedSoASaleMadeMeanwhileStays)
{
    addProduct("A1", "Aspirin", 1025, 10);
    addProduct("B2", "Biogesic", 550, 4);
    // Another counter sells 4 of A1 after this one read its table.
    PgConnection other(conninfo_);
    std::string why;
    ASSERT_TRUE(other.connect(why)) << why;
    // This change goes to the database directly, so this counter's products table in memory still
    // reads 10.
    ASSERT_TRUE(other.exec("UPDATE products SET stock = stock - 4 WHERE barcode = 'A1'").ok());

    products[0].stock += 5;
    products[0].price = 1100;
    ASSERT_TRUE(saveProducts());
    // The first column is the stock.
    EXPECT_EQ(other.exec("SELECT stock, price FROM products WHERE barcode = 'A1'").number(0, 0), 11);
    EXPECT_EQ(other.exec("SELECT price FROM products WHERE barcode = 'A1'").number(0, 0), 1100);
    // B2 was not changed, so it keeps its 4.
    EXPECT_EQ(other.exec("SELECT stock FROM products WHERE barcode = 'B2'").number(0, 0), 4);
}

// The journal's rows stream as the server sends them: a long journal is
// read to its end, and at a broken line deep in it the stream is stopped,
// the line named, and the connection is ready for the next call.
TEST_P(DatabaseStoreTest, ALongJournalIsReadWholeAndBreaksAtItsLine)
{
    constexpr int SALES = 20000; // more than the socket's buffers hold, left unread after the broken line
    std::vector<PgConnection::Statement> rows;
    std::string previous;
    // Each line is chained onto the one before it with journalLine, so all 20000 rows form an
    // unbroken journal. The money columns are left at 0.
    for (int n = 1; n <= SALES; ++n) {
        const JournalSale sale = saleNumber(n);
        previous = journalLine(sale, previous);
        rows.push_back({"INSERT INTO receipts (number, text) VALUES ($1, 'r')", {std::to_string(n)}});
        rows.push_back({"INSERT INTO sales (seq, receipt, change_id, line, sold_at, sold_on, cashier, total, taxable,"
                        " vat, cash, change_given) VALUES ($1, $2, $3, $4, $5, $6, $7, 0, 0, 0, 0, 0)",
                        {std::to_string(n), std::to_string(n), "c" + std::to_string(n), previous, sale.time,
                         sale.time.substr(0, 10), sale.cashier}});
    }
    PgConnection other(conninfo_);
    std::string why;
    ASSERT_TRUE(other.connect(why)) << why;
    for (const PgResult& inserted : other.execAll(rows))
        ASSERT_TRUE(inserted.ok()) << inserted.error();

    JournalRead journal;
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    EXPECT_EQ(journal.brokenLine, 0) << journal.why;
    ASSERT_EQ(journal.sales.size(), static_cast<size_t>(SALES));
    EXPECT_EQ(journal.sales.back().receipt, SALES);

    ASSERT_TRUE(other.exec("UPDATE sales SET line = line || ' ' WHERE seq = 15001").ok());
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    EXPECT_EQ(journal.brokenLine, 15001);
    EXPECT_EQ(journal.why, "the line was changed after it was written");
    EXPECT_EQ(journal.sales.size(), 15000u);
    // The connection serves the next call as usual.
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    EXPECT_EQ(journal.brokenLine, 15001);
}

TEST_P(DatabaseStoreTest, ASaleIsRefusedByTheStockInTheDatabaseNotTheOneInMemory)
{
    Product& aspirin = addProduct("A1", "Aspirin", 1025, 3);
    PgConnection other(conninfo_);
    std::string why;
    ASSERT_TRUE(other.connect(why)) << why;
    // The database now holds 1 unit of A1 while memory still says 3.
    ASSERT_TRUE(other.exec("UPDATE products SET stock = 1 WHERE barcode = 'A1'").ok());
    JournalSale sale = saleOf({{&aspirin, 2}}, 5000);
    const SaleOutcome outcome = commitSale(sale);
    // The sale is refused by the database's stock, with available 1.
    EXPECT_EQ(outcome.receipt, 0);
    EXPECT_EQ(outcome.shortLine, 0);
    EXPECT_EQ(outcome.available, 1);
    // The refusal wrote nothing: the stock is still 1 and the sales table is empty.
    EXPECT_EQ(other.exec("SELECT stock FROM products").number(0, 0), 1);
    EXPECT_EQ(other.exec("SELECT count(*) FROM sales").number(0, 0), 0);
}

TEST_P(DatabaseStoreTest, ASalesRowChangedApartFromItsJournalLineIsNotSummedUnseen)
{
    Product& aspirin = addProduct("A1", "Aspirin", 1025, 9);
    for (int i = 0; i < 2; ++i) {
        JournalSale sale = saleOf({{&aspirin, 1}}, 5000);
        ASSERT_GT(commitSale(sale).receipt, 0);
    }
    JournalRead journal;
    std::string why;
    ASSERT_TRUE(readWholeJournal(journal, why)) << why;
    PgConnection other(conninfo_);
    ASSERT_TRUE(other.connect(why)) << why;
    SalesSums sums;
    // Before any row is changed, the sums agree with the journal.
    ASSERT_TRUE(sumJournal(journal, "2000-01-01", "2099-12-31", sums, why)) << why;
    // Each pair is a change to a row that leaves its journal line alone, followed by its undo.
    const std::pair<const char*, const char*> changes[] = {
        {"UPDATE sales SET total = total - 1000, taxable = taxable - 1000 WHERE seq = 1",
         "UPDATE sales SET total = total + 1000, taxable = taxable + 1000 WHERE seq = 1"},
        {"UPDATE sale_items SET quantity = 3 WHERE receipt = 2", "UPDATE sale_items SET quantity = 1 WHERE receipt = 2"},
    };
    for (const auto& [change, undo] : changes) {
        SCOPED_TRACE(change);
        ASSERT_TRUE(other.exec(change).ok());
        EXPECT_FALSE(sumJournal(journal, "2000-01-01", "2099-12-31", sums, why));
        EXPECT_NE(why.find("do not add up to its journal lines"), std::string::npos) << why;
        // Undone, so that each change is tested alone.
        ASSERT_TRUE(other.exec(undo).ok());
    }
}

// The server adds up while the journal streams: its sums must cover just
// the sales the report read, whether a counter sells meanwhile or the
// store's head miscounts the journal.
TEST_P(DatabaseStoreTest, TheSumsAndReceiptNumbersReadWhileTheJournalStreamsCoverJustTheSalesRead)
{
    Product& aspirin = addProduct("A1", "Aspirin", 1025, 90);
    for (int i = 0; i < 3; ++i) {
        JournalSale sale = saleOf({{&aspirin, 1}}, 5000);
        ASSERT_GT(commitSale(sale).receipt, 0);
    }
    PgConnection other(conninfo_);
    std::string why;
    ASSERT_TRUE(other.connect(why)) << why;
    // A sale of 5 units another counter commits after the report began.
    const std::vector<PgConnection::Statement> fourthSale = {
        {"INSERT INTO receipts (number, text) VALUES (4, 'r')", {}},
        {"INSERT INTO sales (seq, receipt, change_id, line, sold_at, sold_on, cashier, total, taxable, vat, cash,"
         " change_given) VALUES (4, 4, 'c4', 'x', '2026-12-06T15:00:00+08:00', '2026-12-06', 'ana', 5125, 4576, 549,"
         " 6000, 875)",
         {}},
        {"INSERT INTO sale_items (receipt, line_no, barcode, name, quantity, unit_price, amount, seq, sold_on)"
         " VALUES (4, 1, 'A1', 'Aspirin', 5, 1025, 5125, 4, '2026-12-06')",
         {}},
        {"UPDATE store_head SET sales = 4", {}},
    };
    const struct {
        const char* label;
        std::vector<PgConnection::Statement> beforeReport, whileStreaming;
    } cases[] = {
        {"a head that counts one sale less than the journal holds", {{"UPDATE store_head SET sales = 2", {}}}, {}},
        {"a sale committed while the journal streams", {{"UPDATE store_head SET sales = 3", {}}}, fourthSale},
    };
    // The report reads sales 1 to 3 in both cases.
    constexpr long long READ = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const PgResult& done : other.execAll(c.beforeReport))
            ASSERT_TRUE(done.ok()) << done.error();
        JournalTally tally("2000-01-01", "2099-12-31", {}, false);
        bool first = true;
        auto take = [&](const JournalSale& sale, std::string_view hash, std::string& failure) {
            // std::exchange runs the whileStreaming statements only once, just before the first
            // sale is tallied.
            if (std::exchange(first, false)) {
                for (const PgResult& done : other.execAll(c.whileStreaming))
                    EXPECT_TRUE(done.ok()) << done.error();
            }
            return tally.take(sale, hash, failure);
        };
        // The calls go in the report's order: startSums, then the streamed journal, then the
        // receipt numbers, then sumSales.
        startSums("2000-01-01", "2099-12-31");
        JournalEnd end;
        ASSERT_TRUE(readSalesJournal(take, end, why)) << why;
        ASSERT_EQ(end.brokenLine, 0) << end.why;
        ASSERT_EQ(tally.sales(), READ);
        // The receipt numbers too, asked for as the report asks (before the sums).
        std::vector<int> numbers = storedReceiptNumbers();
        std::sort(numbers.begin(), numbers.end());
        // Receipt 4, committed meanwhile, is not among the numbers.
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
        SalesSums sums;
        ASSERT_TRUE(sumSales(tally.sales(), tally.sums(), "2000-01-01", "2099-12-31", sums, why)) << why;
        EXPECT_EQ(sums.all.sales, READ);
        // 3 units of A1, not 8 with sale four's 5.
        EXPECT_EQ(sums.byProduct["A1"].quantity, READ);
        // 3 × 1025 = 3075.
        EXPECT_EQ(sums.all.gross, READ * 1025);
    }
}

// These tests run on the database only, named "Database".
INSTANTIATE_TEST_SUITE_P(Homes, DatabaseStoreTest, ::testing::Values(Home::Database),
                         [](const ::testing::TestParamInfo<Home>&) { return "Database"; });

} // namespace
