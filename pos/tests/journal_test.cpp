/*
 * Tests the hash-chained sales journal. journalLine writes a sale as one JSON line that holds the
 * previous line's hash and its own SHA-256 over the rest. readJournal, JournalReader and
 * readSalesJournal return the sales up to the first line that breaks the chain or is not a sale,
 * and report that line's number and why. The helpers build valid chains from sample sales, re-hash
 * edited lines so that only value checks can refuse them, and feed a reader whole, in pieces or
 * row by row. The fixture tests commit real sales through recordSale, read the journal while it
 * grows, and check that finishCommittedSales completes every sale after a simulated power cut.
 */
#include "pos_fixture.h"
#include "sample_sales.h"

#include "shop/report_tables.h"
#include "store/sha256.h"
#include "store/store.h"
#include "store/text/checkpoint.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "store/text/sale_commit.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Builds a valid chain of `count` lines from saleNumber(1) onward. Each line is written with the
// previous line in hand so its prev field links to it, and the first gets an empty previous. A
// count below 1 gives an empty vector.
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

// Ends every line with "\n", the last included, because the reader treats a final line without its
// line end as broken. An empty vector gives "".
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Every hash in the chain is standard SHA-256: known answers, whole and
// continued from a copy of a hash begun.
TEST(Journal, HashesAreStandardSha256)
{
    // Shared because the one-shot hash and both incremental hashes must all reach this same
    // answer.
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), abc);
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    Sha256 begun, copy;
    begun.start();
    begun.add("ab");
    // copyTo takes the partial state after "ab". Both objects then add "c", so each must finish
    // with the hash of "abc" as a whole, which shows that the copy carries the state begun.
    begun.copyTo(copy);
    Sha256Digest whole{}, continued{};
    begun.add("c");
    copy.add("c");
    ASSERT_TRUE(begun.finish(whole));
    ASSERT_TRUE(copy.finish(continued));
    EXPECT_EQ(hexOf(whole), abc);
    EXPECT_EQ(hexOf(continued), abc);
    // A second finish without a new start returns false and leaves `whole` as already checked.
    EXPECT_FALSE(begun.finish(whole)) << "a finished hash takes no more until started again";
}

TEST(Journal, TheChainShowsWhereAJournalWasTamperedWith)
{
    // brokenLine counts lines from 1; 0 means the whole text verified.
    const std::vector<std::string> good = journalLines(4);
    auto editDigit = [](std::string line) {
        // The offset 8 is the length of `"total":`, so `at` lands on the first digit of the total.
        // Swapping 9 and 8 always changes the byte, and the hash is left stale so only the chain
        // can catch it.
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
        // The sales before the broken line are still returned: brokenLine - 1 of them, or all four
        // when intact.
        EXPECT_EQ(read.sales.size(), static_cast<size_t>(c.brokenLine ? c.brokenLine - 1 : 4));
    }
}

// What a reader given `text` in pieces of `size` bytes reads.
JournalRead readInPieces(const std::string& text, size_t size)
{
    JournalRead read;
    // Collects each sale with its hash, as readJournal would. Returning true keeps the reader
    // going, and the string argument is left untouched.
    JournalReader reader([&read](const JournalSale& sale, std::string_view hash, std::string&) {
        read.sales.push_back(sale);
        read.hashes.emplace_back(hash);
        return true;
    });
    // Slices the text into `size`-byte views; substr clamps the last slice, so it may be shorter.
    for (size_t at = 0; at < text.size(); at += size)
        reader.read(std::string_view(text).substr(at, size));
    const JournalEnd& end = reader.finish();
    read.brokenLine = end.brokenLine;
    read.why = end.why;
    // end.sales must count exactly the sales the callback accepted.
    EXPECT_EQ(end.sales, static_cast<long long>(read.sales.size()));
    return read;
}

TEST(Journal, AJournalReadInPiecesReadsAsItDoesWhole)
{
    const std::vector<std::string> good = journalLines(3);
    const std::string whole = joined(good);
    const struct {
        const char* label;
        std::string text;
        int brokenLine;
        size_t sales;
    } cases[] = {
        {"intact", whole, 0, 3},
        {"after a byte-order mark", "\xEF\xBB\xBF" + whole, 0, 3},
        {"only a byte-order mark", "\xEF\xBB\xBF", 0, 0},
        {"empty", "", 0, 0},
        {"the last line cut", whole.substr(0, whole.size() - 30), 3, 2},
        {"a blank line", joined({good[0], "", good[1]}), 2, 1},
        {"two lines swapped", joined({good[0], good[2], good[1]}), 2, 1},
    };
    for (const auto& c : cases) {
        // Sizes 1, 2, 5 and 64 split lines, the byte-order mark and hashes at many offsets. The
        // last size hands over the whole text at once, and std::max keeps it at 1 or more for the
        // empty case.
        for (size_t size : {size_t{1}, size_t{2}, size_t{5}, size_t{64}, std::max<size_t>(c.text.size(), 1)}) {
            SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(size));
            const JournalRead read = readInPieces(c.text, size);
            EXPECT_EQ(read.brokenLine, c.brokenLine) << read.why;
            ASSERT_EQ(read.sales.size(), c.sales);
            for (size_t i = 0; i < c.sales; ++i)
                EXPECT_EQ(read.hashes[i], good[i].substr(good[i].size() - 66, 64));
        }
    }
}

// The database hands the journal over line by line.
TEST(Journal, LinesGivenApartReadAsTheirJournal)
{
    const std::vector<std::string> good = journalLines(3);
    auto readLines = [](const std::vector<std::string>& lines) {
        long long sales = 0;
        // Counts the sales. `++sales > 0` is always true, so reading never stops early.
        JournalReader reader([&sales](const JournalSale&, std::string_view, std::string&) { return ++sales > 0; });
        for (const std::string& line : lines)
            reader.readLine(line);
        JournalEnd end = reader.finish();
        return std::make_pair(end.brokenLine, sales);
    };
    EXPECT_EQ(readLines(good), std::make_pair(0, 3LL));
    EXPECT_EQ(readLines({good[0], "", good[1]}), std::make_pair(2, 1LL));
    // A row holding two lines is two lines, as in the journal file.
    EXPECT_EQ(readLines({good[0] + "\n" + good[1], good[2]}), std::make_pair(0, 3LL));
    EXPECT_EQ(readLines({good[0], good[1] + "\n"}), std::make_pair(3, 2LL)) << "a row ending in a line end holds a blank line";
}

// A line whose hash was made anew after an edit: only the values can refuse it.
std::string rehashed(std::string line, const std::string& field, const std::string& value)
{
    // Adding 3 skips the two quotes and the colon around the name. The value runs to the next
    // comma or closing brace and is replaced as given, so a text value must bring its own quotes.
    // Only the first member of that name is touched; for quantity or amount that is the first
    // item's.
    const size_t at = line.find("\"" + field + "\":") + field.size() + 3;
    line.replace(at, line.find_first_of(",}", at) - at, value);
    // The hash covers every byte before `,"hash":"`, so it is recomputed over that prefix and the
    // line is closed again with `"}`.
    const size_t hash = line.rfind(",\"hash\":\"");
    return line.substr(0, hash) + ",\"hash\":\"" + sha256Hex(line.substr(0, hash)) + "\"}";
}

TEST(Journal, NumbersBeyondWhatPosWritesAreABrokenLine)
{
    const std::string good = journalLines(1)[0];
    // A receipt changed to 7 and re-hashed still verifies. Each refusal below therefore comes from
    // the value checks, not from the chain.
    ASSERT_EQ(readJournal(rehashed(good, "receipt", "7") + "\n").brokenLine, 0) << "the edit keeps the chain";
    const struct {
        const char* field;
        const char* value;
    } cases[] = {
        {"receipt", "9223372036854775817"}, // beyond 64 bits
        {"receipt", "4294967297"},          // beyond int
        {"receipt", "2147483647"},          // no receipt name can hold it
        {"receipt", "0"},
        {"receipt", "-3"},
        {"quantity", "0"},
        {"quantity", "2147483648"},
        {"unit_price", "1000000000"},
        {"amount", "10000000000000"},
        {"total", "-10000000000000"},
        {"cash", "99999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        const JournalRead read = readJournal(rehashed(good, c.field, c.value) + "\n");
        EXPECT_EQ(read.brokenLine, 1);
        EXPECT_EQ(read.why, "the line is not a sale");
        EXPECT_TRUE(read.sales.empty());
    }
}

// A member pos does not know is still checked to be JSON: its number must fit
// in 64 bits, to the last digit.
TEST(Journal, AnUnknownMembersNumberFitsIn64Bits)
{
    const std::string good = journalLines(1)[0];
    const struct {
        const char* number;
        bool fits;
    } cases[] = {
        {"9223372036854775807", true},
        {"-9223372036854775807", true},
        {"9223372036854775808", false},
        {"9223372036854775810", false},
        {"92233720368547758070", false},
        {"-9223372036854775808", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // good.substr(1) drops the opening brace, so "note" becomes the line's first member. The
        // hash is then recomputed over the new body.
        std::string line = "{\"note\":" + std::string(c.number) + "," + good.substr(1);
        const size_t hash = line.rfind(",\"hash\":\"");
        line = line.substr(0, hash) + ",\"hash\":\"" + sha256Hex(line.substr(0, hash)) + "\"}";
        const JournalRead read = readJournal(line + "\n");
        // The accepted range is symmetric: plus or minus 9223372036854775807 fits, while one past
        // it, a 20-digit number and -9223372036854775808 are refused.
        EXPECT_EQ(read.brokenLine, c.fits ? 0 : 1) << read.why;
    }
}

// Texts are scanned several bytes at a time: a quote, an escape or a raw
// control byte is found wherever it falls, and bytes of other scripts are
// plain text.
TEST(Journal, EveryByteOfATextIsCheckedWhereverItFalls)
{
    const std::string good = journalLines(1)[0];
    // Prefixes of 0 to 17 'a' bytes put the byte under test at every offset that a scan of several
    // bytes at a time can meet it.
    for (size_t at = 0; at < 18; ++at) {
        const std::string before(at, 'a');
        SCOPED_TRACE("at " + std::to_string(at));
        const struct {
            std::string written; // the cashier as the line holds it, quotes and all
            const char* reads;   // nullptr: the line is not a sale
        } cases[] = {
            {"\"" + before + "\\\"x\"", "\"x"},
            {"\"" + before + "\\u0007\"", "\x07"},
            {"\"" + before + "\xC3\xB1\xE2\x82\xAC\"", "\xC3\xB1\xE2\x82\xAC"},
            {"\"" + before + "\x01\"", nullptr},
            {"\"" + before + "\t\"", nullptr},
            {"\"" + before + "\x1F\"", nullptr},
            {"\"" + before + "\x7F\"", "\x7F"},
        };
        for (const auto& c : cases) {
            const JournalRead read = readJournal(rehashed(good, "cashier", c.written) + "\n");
            if (c.reads) {
                ASSERT_EQ(read.brokenLine, 0) << read.why;
                EXPECT_EQ(read.sales.at(0).cashier, before + c.reads);
            } else {
                EXPECT_EQ(read.brokenLine, 1);
                EXPECT_EQ(read.why, "the line is not a sale");
            }
        }
    }
}

// The journal's hashes cover every byte: a line of a sale without lots must
// stay exactly what pos has always written, or older journals stop verifying.
TEST(Journal, ALineWithoutLotsIsWrittenAsItAlwaysWas)
{
    // With an empty previous line, prev is 64 zeros, as the expected body shows.
    const std::string line = journalLine(saleNumber(2), "");
    const std::string body = "{\"prev\":\"" + std::string(64, '0') +
                             "\",\"receipt\":2,\"time\":\"2026-12-03T10:12:00+08:00\",\"cashier\":\"ben\",\"lines\":["
                             "{\"barcode\":\"A1\",\"name\":\"Aspirin \\\"500\\\"\",\"quantity\":2,\"unit_price\":250,"
                             "\"amount\":500}],\"total\":500,\"taxable\":446,\"vat\":54,\"cash\":100000,\"change\":99500";
    // The hash member comes last, computed over the body alone, followed by the closing brace.
    EXPECT_EQ(line, body + ",\"hash\":\"" + sha256Hex(body) + "\"}");
}

TEST(Journal, TheLotsASaleLineTookReadBack)
{
    JournalSale sale = saleNumber(3);
    sale.items.push_back({"B2", "Bandage", 2, 0, 0, {{"B-7", "2027-03-31", 2}}});
    // The first item's lots add up to 3, the units it sells, and their codes hold a dot, a slash
    // and a hyphen. The second item has one lot.
    sale.items[0].lots = {{"L.1/a", "2026-12-31", 1}, {"L-2", "2027-01-15", 2}};
    const std::string line = journalLine(sale, "");
    // The lots array follows amount inside the item's object, with lot, expiry and quantity in
    // that order.
    EXPECT_NE(line.find("\"amount\":750,\"lots\":[{\"lot\":\"L.1/a\",\"expiry\":\"2026-12-31\",\"quantity\":1},"
                        "{\"lot\":\"L-2\",\"expiry\":\"2027-01-15\",\"quantity\":2}]}"),
              std::string::npos)
        << line;
    // Reading the line back must give every lot's code, expiry and quantity for both items, in
    // order.
    const JournalRead read = readJournal(line + "\n");
    ASSERT_EQ(read.brokenLine, 0) << read.why;
    ASSERT_EQ(read.sales.size(), 1u);
    ASSERT_EQ(read.sales[0].items.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<LotTaken>& got = read.sales[0].items[i].lots;
        const std::vector<LotTaken>& want = sale.items[i].lots;
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].code, want[k].code);
            EXPECT_EQ(got[k].expiry, want[k].expiry);
            EXPECT_EQ(got[k].quantity, want[k].quantity);
        }
    }
}

// Sale 3 sells 3 units; its line given the lots field `lots`, hashed anew.
std::string saleThreeWithLots(const std::string& lots)
{
    std::string line = journalLine(saleNumber(3), "");
    // `"amount":750` is 12 bytes long, so the lots member goes in just before the item's closing
    // brace.
    const size_t at = line.find("\"amount\":750}") + 12;
    line.insert(at, ",\"lots\":" + lots);
    const size_t hash = line.rfind(",\"hash\":\"");
    return line.substr(0, hash) + ",\"hash\":\"" + sha256Hex(line.substr(0, hash)) + "\"}";
}

TEST(Journal, ALotsFieldPosCouldNotHaveWrittenIsABrokenLine)
{
    // A good lots field is a non-empty array of objects holding lot, expiry and quantity. The
    // codes must be non-empty, free of blanks and short enough, the expiry a real calendar day
    // written year-month-day, and the positive quantities must add up to the item's 3.
    const struct {
        const char* lots;
        bool good;
    } cases[] = {
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":3}])", true},
        {R"([{"lot":"A.1/2","expiry":"2028-02-29","quantity":1},{"lot":"B-9","expiry":"2027-02-28","quantity":2}])", true},
        {R"([{"quantity":3,"expiry":"2027-01-31","lot":"L1"}])", true}, // any order of names, as everywhere
        {R"([])", false},
        {R"("L1")", false},
        {R"({"lot":"L1","expiry":"2027-01-31","quantity":3})", false},
        {R"([3])", false},
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":2}])", false},                  // units short
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":4}])", false},                  // units over
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":3},{"lot":"L2","expiry":"2027-01-31","quantity":0}])", false},
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":4},{"lot":"L2","expiry":"2027-01-31","quantity":-1}])", false},
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":9223372036854775807},{"lot":"L2","expiry":"2027-01-31","quantity":3}])", false},
        {R"([{"lot":"L 1","expiry":"2027-01-31","quantity":3}])", false},
        {R"([{"lot":"","expiry":"2027-01-31","quantity":3}])", false},
        {R"([{"lot":"L123456789012345678901234567890","expiry":"2027-01-31","quantity":3}])", false},
        {R"([{"lot":7,"expiry":"2027-01-31","quantity":3}])", false},
        {R"([{"lot":"L1","expiry":"2027-02-30","quantity":3}])", false},
        {R"([{"lot":"L1","expiry":"2027-1-31","quantity":3}])", false},
        {R"([{"lot":"L1","expiry":"31/01/2027","quantity":3}])", false},
        {R"([{"lot":"L1","quantity":3}])", false},
        {R"([{"expiry":"2027-01-31","quantity":3}])", false},
        {R"([{"lot":"L1","expiry":"2027-01-31"}])", false},
        {R"([{"lot":"L1","expiry":"2027-01-31","quantity":"3"}])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lots);
        const JournalRead read = readJournal(saleThreeWithLots(c.lots) + "\n");
        if (c.good) {
            EXPECT_EQ(read.brokenLine, 0) << read.why;
            ASSERT_EQ(read.sales.size(), 1u);
            // An accepted field always yields at least one lot on the first item.
            EXPECT_FALSE(read.sales[0].items[0].lots.empty());
        } else {
            EXPECT_EQ(read.brokenLine, 1);
            EXPECT_EQ(read.why, "the line is not a sale");
            EXPECT_TRUE(read.sales.empty());
        }
    }
}

// A day's gross far beyond what a bar's arithmetic could multiply.
TEST(Report, TheLargestDaysStillDrawTheirBars)
{
    // 3000 sales of MAX_SALE_CENTAVOS each fall on the day of saleNumber(1), so the day's gross is
    // 3000 times the largest sale, expected as 299999999999970.00.
    std::vector<JournalSale> sales;
    for (int n = 1; n <= 3000; ++n) {
        JournalSale sale = saleNumber(1);
        sale.receipt = n;
        sale.total = sale.cash = MAX_SALE_CENTAVOS;
        // The taxable part and VAT are recomputed from the raised total so each sale stays
        // consistent.
        sale.taxable = taxableOf(sale.total);
        sale.vat = sale.total - sale.taxable;
        sale.change = 0;
        sales.push_back(sale);
    }
    sales.push_back(saleNumber(2)); // another day, a small one
    // A random suffix keeps concurrent runs from sharing the file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pos-report-test-" + std::to_string(std::random_device()())))
                                 .string();
    // Opened with "w+b" so the report can be written, rewound and read back from the same handle.
    FILE* out = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(out, nullptr) << path;
    printReport(out, sales, "2026-12-01", "2026-12-03", false);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    std::remove(path.c_str());
    // The largest day draws the full bar of 40 '#', while the small day's 5.00 draws none beside
    // it.
    EXPECT_NE(text.find("2026-12-02 299999999999970.00 " + std::string(40, '#') + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("2026-12-03               5.00 \n"), std::string::npos) << text;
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
    // Only the sum is pinned; the split between taxable and VAT is left to the tax arithmetic.
    EXPECT_EQ(s.taxable + s.vat, 750);
    EXPECT_EQ(s.change, 100000 - 750);
}

TEST(Journal, TimesAreIso8601WithTheOffset)
{
    // The offset depends on the local time zone, so only the shape is checked: 25 characters, 'T'
    // at index 10, a sign at 19 and a colon at 22.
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
    // 3 × 1250 + 199 = 3949. The same totals are recorded twice, taking receipts 1 and 2 in turn.
    ASSERT_EQ(recordSale(totals, 5000, 5000 - totals.total).receipt, 1);
    ASSERT_EQ(recordSale(totals, 4000, 4000 - totals.total).receipt, 2);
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
    // A directory under the journal's name makes the append fail before any receipt is made.
    std::filesystem::create_directory(JOURNAL_FILE); // the journal cannot be opened for appending
    feed("5\n");
    std::string out = run([] { printReceipt(); });
    // The cash "5" is read, the write fails, and the failure is printed with the message shown.
    EXPECT_EQ(out, "Total: P1.00\nEnter cash amount: Error creating receipt file!\n");
    EXPECT_EQ(cartCount, 1) << "the sale stays open";
    EXPECT_FALSE(std::filesystem::exists("receipt0001.txt"));
}

// The report reads the journal without holding up the counters: a sale
// another counter appends meanwhile is no part of it, however far it got.
TEST_F(JournalSaleTest, TheReportReadsTheJournalAsItWasWhenItStarted)
{
    std::string journal, previous;
    const int sales = 5000; // beyond one piece of the reading
    for (int n = 1; n <= sales; ++n) {
        previous = journalLine(saleNumber(n), previous);
        journal += previous + "\n";
    }
    writeFile(JOURNAL_FILE, journal);
    // The next line chains onto the 5000th, so only its truncation can stop it from being read as
    // a sale.
    const std::string next = journalLine(saleNumber(sales + 1), previous);
    long long taken = 0;
    JournalEnd end;
    std::string why;
    ASSERT_TRUE(readSalesJournal(
        [&](const JournalSale&, std::string_view, std::string&) {
            // On the first sale delivered, half of the next line is appended, as another writer
            // would leave it mid-way.
            if (++taken == 1) {
                // Half a line, as another counter leaves it between its two writes.
                FILE* f = std::fopen(JOURNAL_FILE, "ab");
                EXPECT_NE(f, nullptr);
                if (f) {
                    std::fputs(next.substr(0, next.size() / 2).c_str(), f);
                    std::fclose(f);
                }
            }
            return true;
        },
        end, why))
        << why;
    // The reading still ends intact after exactly 5000 sales, so it stops at the size the journal
    // had when it started.
    EXPECT_EQ(end.brokenLine, 0) << end.why;
    EXPECT_EQ(end.sales, sales);
    ASSERT_EQ(taken, sales);
    EXPECT_GT(readBytes(JOURNAL_FILE).size(), journal.size()) << "the half line was written during the reading";
}

TEST_F(JournalSaleTest, AJournalThatCannotBeReadIsNamedAndAMissingOneHoldsNoSales)
{
    JournalEnd end;
    std::string why;
    auto none = [](const JournalSale&, std::string_view, std::string&) { return true; };
    // A missing journal reads as success with no sales.
    ASSERT_TRUE(readSalesJournal(none, end, why)) << why;
    EXPECT_EQ(end.sales, 0);
    std::filesystem::create_directory(JOURNAL_FILE);
    EXPECT_FALSE(readSalesJournal(none, end, why));
    // The reason starts with the journal's path and ": ".
    EXPECT_EQ(why.rfind(std::string(JOURNAL_FILE) + ": ", 0), 0u) << why;
}

// A power cut keeps only what was synced: the checkpoint's last rewrites
// (never synced) may be lost, and so may the last renames of products.txt
// and receipt files (made durable by a later folder sync). Whatever survived,
// the next change under the lock leaves every sale whole and its stock taken
// once. Here three sales were made; the checkpoint survived as after the
// first, products.txt as after `productsAfter` of them (0: changed by hand
// meanwhile, which is left as it is), and the last receipt only if kept.
TEST_F(JournalSaleTest, AfterAPowerCutEverySaleIsFinishedAndItsStockTakenOnce)
{
    struct Case {
        int productsAfter;
        bool lastReceiptKept;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{2, true}, Case{3, false}, Case{3, true}, Case{0, true}}) {
        SCOPED_TRACE("products.txt as after " + std::to_string(c.productsAfter) +
                     (c.lastReceiptKept ? " sales, last receipt kept" : " sales, last receipt lost"));
        std::vector<std::filesystem::path> made;
        // The entries are gathered first and removed afterwards, so each case starts from an empty
        // folder; "bin" is kept.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            made.push_back(entry.path());
        for (const auto& path : made) {
            if (path.filename() != "bin")
                std::filesystem::remove_all(path);
        }
        resetStore();
        resetSale();
        Product& tea = addProduct("P1", "Tea", 1250, 100);
        Product& milk = addProduct("P2", "Milk", 199, 50);
        putInCart(tea, 3);
        putInCart(milk, 1);
        std::strcpy(currentCashier, "ana");
        const SaleTotals totals = computeTotals();
        std::vector<std::string> productsFile, checkpointFile;
        // Three sales are committed, and products.txt and the checkpoint are captured after each
        // one.
        for (int n = 1; n <= 3; ++n) {
            ASSERT_EQ(recordSale(totals, 5000, 5000 - totals.total).receipt, n);
            productsFile.push_back(readBytes(PRODUCTS_FILE));
            checkpointFile.push_back(readBytes(CHECKPOINT_FILE));
        }
        const std::string whole = productsFile[2];
        const std::string lastReceipt = readBytes("receipt0003.txt");
        ASSERT_NE(checkpointFile[0], checkpointFile[2]);

        // The checkpoint is rolled back to its state after the first sale.
        writeFile(CHECKPOINT_FILE, checkpointFile[0]);
        const std::string byHand = "P1,Tea,12.50,40\nP2,Milk,1.99,40\n";
        // products.txt is set to its state after `productsAfter` sales, or to the hand-edited text
        // when that is 0.
        writeFile(PRODUCTS_FILE, c.productsAfter == 0 ? byHand : productsFile[c.productsAfter - 1]);
        if (!c.lastReceiptKept)
            std::filesystem::remove("receipt0003.txt");
        {
            StoreLock lock;
            ASSERT_TRUE(lock.held());
            ASSERT_TRUE(finishCommittedSales());
        }
        // The committed sales' stock is taken from products.txt, which must end as after all
        // three, whatever state it survived in. The hand-edited file is left as written.
        EXPECT_EQ(readBytes(PRODUCTS_FILE), c.productsAfter == 0 ? byHand : whole);
        EXPECT_EQ(readBytes("receipt0003.txt"), lastReceipt);
        if (c.productsAfter != 0) {
            EXPECT_EQ(readBytes(CHECKPOINT_FILE), checkpointFile[2]) << "the checkpoint is past all three sales";
        }

        // And the store goes on from there.
        ASSERT_EQ(recordSale(totals, 5000, 5000 - totals.total).receipt, 4);
        // Every case also takes the fourth sale's 3 tea and 1 milk. From the start: 100 − 4 × 3 =
        // 88 and 50 − 4 = 46. From the hand-edited 40 and 40, only the fourth sale is taken: 37
        // and 39.
        EXPECT_EQ(readFile(PRODUCTS_FILE),
                  c.productsAfter == 0 ? "P1,Tea,12.50,37\nP2,Milk,1.99,39\n" : "P1,Tea,12.50,88\nP2,Milk,1.99,46\n");
    }
}

} // namespace
