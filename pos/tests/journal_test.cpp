#include "pos_fixture.h"

#include "store/text/journal.h"
#include "store/text/receipt_files.h"

#include <string>
#include <vector>

namespace {

JournalSale saleNumber(int n)
{
    JournalSale sale;
    sale.receipt = n;
    sale.time = "2026-12-0" + std::to_string(n % 3 + 1) + "T10:1" + std::to_string(n % 10) + ":00+08:00";
    sale.cashier = n % 2 ? "ana" : "ben";
    sale.items.push_back({"A1", "Aspirin \"500\"", n, 250, 250LL * n});
    sale.total = 250LL * n;
    sale.taxable = taxableOf(sale.total);
    sale.vat = sale.total - sale.taxable;
    sale.cash = 100000;
    sale.change = sale.cash - sale.total;
    return sale;
}

std::vector<std::string> journalLines(int count)
{
    std::vector<std::string> lines;
    std::string previous;
    for (int n = 1; n <= count; ++n) {
        lines.push_back(journalLine(saleNumber(n), previous));
        previous = lines.back();
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(Journal, TheChainShowsWhereAJournalWasTamperedWith)
{
    const std::vector<std::string> good = journalLines(4);
    auto editDigit = [](std::string line) {
        size_t at = line.find("\"total\":") + 8;
        line[at] = line[at] == '9' ? '8' : '9';
        return line;
    };
    const struct {
        const char* label;
        std::string text;
        int brokenLine;
    } cases[] = {
        {"intact", joined(good), 0},
        {"a digit edited", joined({good[0], editDigit(good[1]), good[2], good[3]}), 2},
        {"a digit of the last line edited", joined({good[0], good[1], good[2], editDigit(good[3])}), 4},
        {"a line deleted", joined({good[0], good[2], good[3]}), 2},
        {"the first line deleted", joined({good[1], good[2], good[3]}), 1},
        {"two lines swapped", joined({good[0], good[2], good[1], good[3]}), 2},
        {"the last line cut", joined(good).substr(0, joined(good).size() - 12), 4},
        {"the last line end cut", joined(good).substr(0, joined(good).size() - 1), 4},
        {"a blank line", joined({good[0], good[1], "", good[2]}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        JournalRead read = readJournal(c.text);
        EXPECT_EQ(read.brokenLine, c.brokenLine) << read.why;
        EXPECT_EQ(read.sales.size(), static_cast<size_t>(c.brokenLine ? c.brokenLine - 1 : 4));
    }
}

TEST(Journal, ALineReadsBackAsTheSaleItRecords)
{
    JournalRead read = readJournal(joined(journalLines(3)));
    ASSERT_EQ(read.sales.size(), 3u);
    const JournalSale& s = read.sales[2];
    const JournalSale expected = saleNumber(3);
    EXPECT_EQ(s.receipt, 3);
    EXPECT_EQ(s.time, expected.time);
    EXPECT_EQ(s.cashier, "ana");
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(s.items[0].name, "Aspirin \"500\"");
    EXPECT_EQ(s.items[0].quantity, 3);
    EXPECT_EQ(s.items[0].unitPrice, 250);
    EXPECT_EQ(s.items[0].amount, 750);
    EXPECT_EQ(s.total, 750);
    EXPECT_EQ(s.taxable + s.vat, 750);
    EXPECT_EQ(s.change, 100000 - 750);
}

TEST(Journal, TimesAreIso8601WithTheOffset)
{
    std::string time = journalTime(1765000000);
    ASSERT_EQ(time.size(), 25u) << time;
    EXPECT_EQ(time[10], 'T');
    EXPECT_TRUE(time[19] == '+' || time[19] == '-') << time;
    EXPECT_EQ(time[22], ':') << time;
}

class JournalSaleTest : public PosTest {};

TEST_F(JournalSaleTest, EverySaleAppendsItsLineAndTheChainHolds)
{
    Product& p = addProduct("P1", "Tea", 1250, 10);
    Product& q = addProduct("P2", "Milk", 199, 10);
    putInCart(p, 3);
    putInCart(q, 1);
    std::strcpy(currentCashier, "ana");
    const SaleTotals totals = computeTotals();
    ASSERT_EQ(recordSale(totals, 5000, 5000 - totals.total), 1);
    ASSERT_EQ(recordSale(totals, 4000, 4000 - totals.total), 2);
    JournalRead read = readJournal(readFile(JOURNAL_FILE));
    EXPECT_EQ(read.brokenLine, 0) << read.why;
    ASSERT_EQ(read.sales.size(), 2u);
    EXPECT_EQ(read.sales[1].receipt, 2);
    EXPECT_EQ(read.sales[1].cash, 4000);
    EXPECT_EQ(read.sales[0].total, 3949);
    ASSERT_EQ(read.sales[0].items.size(), 2u);
    EXPECT_EQ(read.sales[0].items[0].amount, 3750);
    EXPECT_EQ(read.sales[0].items[1].barcode, "P2");
}

TEST_F(JournalSaleTest, ASaleWhoseLineCannotBeWrittenIsNoSale)
{
    Product& p = addProduct("P1", "Tea", 100, 10);
    putInCart(p, 1);
    std::filesystem::create_directory(JOURNAL_FILE); // the journal cannot be opened for appending
    feed("5\n");
    std::string out = run([] { printReceipt(); });
    EXPECT_EQ(out, "Total: P1.00\nEnter cash amount: Error creating receipt file!\n");
    EXPECT_EQ(cartCount, 1) << "the sale stays open";
    EXPECT_FALSE(std::filesystem::exists("receipt0001.txt"));
}

} // namespace
