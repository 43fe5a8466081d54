// The owner's report, piece by piece: what the journal proves (sale
// arithmetic, chain heads), receipts held against the journal, the options,
// the tables and the CSV.
#include "cli/command_line.h"
#include "store/text/journal.h"
#include "shop/journal_check.h"
#include "shop/journal_tally.h"
#include "shop/money.h"
#include "shop/receipt_cross_check.h"
#include "cli/report_options.h"
#include "shop/report_tables.h"
#include "shop/sales_csv.h"
#include "sample_sales.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Chains each line to the one before it: journalLine gets the previous line's text, or an empty
// string for the first sale.
std::string journalOf(const std::vector<JournalSale>& sales)
{
    std::string text, previous;
    for (const JournalSale& sale : sales) {
        previous = journalLine(sale, previous);
        text += previous + "\n";
    }
    return text;
}

// The journal `text` as the report takes it: each sale read is checked by
// the report's tally, and kept here.
JournalRead checkedRead(const std::string& text, JournalTally& tally)
{
    // The reader hands each sale to this callback, and the sale is kept only if the tally accepts
    // it. Returning false refuses the sale, so a sale the tally rejects and every sale after it
    // stay out of read.
    JournalRead read;
    JournalReader reader([&](const JournalSale& sale, std::string_view hash, std::string& why) {
        if (!tally.take(sale, hash, why))
            return false;
        read.sales.push_back(sale);
        read.hashes.emplace_back(hash);
        return true;
    });
    reader.read(text);
    // finish reports where the journal broke, with 0 meaning it did not, and why.
    const JournalEnd& end = reader.finish();
    read.brokenLine = end.brokenLine;
    read.why = end.why;
    // The tally must have counted exactly the sales kept here, so a sale it took but the reader
    // later refused would show as a mismatch.
    EXPECT_EQ(tally.sales(), static_cast<long long>(read.sales.size()));
    return read;
}

JournalRead checkedRead(const std::string& text)
{
    // A range from the first to the last possible date, so that no sale falls outside the tally,
    // and no noted heads to compare against.
    JournalTally tally("0001-01-01", "9999-12-31", {}, false);
    return checkedRead(text, tally);
}

JournalRead checkedJournal(const std::vector<JournalSale>& sales) { return checkedRead(journalOf(sales)); }

std::string printed(const std::function<void(FILE*)>& print)
{
    // A file of this test's own: on Windows tmpfile() makes its files in the
    // drive's root, where tests in other processes can pick the same name.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pos-report-test-" + std::to_string(std::random_device()())))
            .string();
    // Binary mode, so the bytes read back are the bytes printed, with no newline translation on
    // Windows.
    FILE* out = std::fopen(path.c_str(), "w+b");
    EXPECT_NE(out, nullptr) << path;
    if (!out)
        return {};
    print(out);
    // Back to the start before reading, since the same handle was just written.
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    std::remove(path.c_str());
    return text;
}

TEST(SaleArithmetic, ASaleWhoseNumbersDoNotAddUpBreaksTheJournalAtItsLine)
{
    // Each case spoils sale 2 of three. An empty why means the sale still adds up. A why starting
    // with "!" is the reader's own message after that mark. "?" accepts any refusal. Any other why
    // follows "the sale does not add up: ".
    const struct {
        const char* label;
        std::function<void(JournalSale&)> spoil;
        const char* why; // empty: the sale adds up
    } cases[] = {
        {"as the till writes it", [](JournalSale&) {}, ""},
        {"a negative price", [](JournalSale& s) {
             // Every derived field is recomputed from the new price, so the sale stays consistent.
             // A negative price alone is not an arithmetic break.
             s.items[0].unitPrice = -250;
             s.items[0].amount = s.total = -500;
             s.taxable = taxableOf(-500);
             s.vat = -500 - s.taxable;
             s.change = s.cash + 500;
         }, ""},
        {"a line amount changed", [](JournalSale& s) { s.items[0].amount += 1; }, "a line's amount is not its quantity times its unit price"},
        {"total raised with taxable", [](JournalSale& s) { s.total += 100; s.taxable += 100; s.change -= 100; }, "its lines do not add up to its total"},
        {"VAT changed", [](JournalSale& s) { s.vat += 1; }, "taxable and VAT do not add up to its total"},
        {"taxable rounded the other way", [](JournalSale& s) { s.taxable -= 1; s.vat += 1; }, "its taxable amount is not the total less 12 % VAT"},
        {"change changed", [](JournalSale& s) { s.change += 1; }, "its change is not the cash less the total"},
        {"cash short of the total", [](JournalSale& s) { s.cash = 100; s.change = 100 - s.total; }, "its cash does not cover its total"},
        {"no lines", [](JournalSale& s) { s.items.clear(); s.total = s.taxable = s.vat = 0; s.change = s.cash; }, "it has 0 lines"},
        {"a zero quantity", [](JournalSale& s) { s.items[0].quantity = 0; s.items[0].amount = 0; }, "!the line is not a sale"},
        {"a total beyond the till's limit", [](JournalSale& s) {
             // Quantity times price is about 2e18: it still fits a long long but lies beyond what
             // the till accepts.
             s.items[0].quantity = 2'000'000'000;
             s.items[0].unitPrice = 999'999'999;
             s.items[0].amount = s.total = s.taxable = 2'000'000'000LL * 999'999'999;
             s.vat = 0;
             s.cash = s.total;
             s.change = 0;
         }, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        JournalSale spoilt = saleNumber(2);
        c.spoil(spoilt);
        const JournalRead read = checkedJournal({saleNumber(1), spoilt, saleNumber(3)});
        if (*c.why == '\0') {
            EXPECT_EQ(read.brokenLine, 0) << read.why;
            EXPECT_EQ(read.sales.size(), 3u);
            continue;
        }
        EXPECT_EQ(read.brokenLine, 2);
        // "!": refused by the journal's reader itself; "?": by the reader or the check
        if (*c.why != '?') {
            EXPECT_EQ(read.why, *c.why == '!' ? std::string(c.why + 1)
                                              : std::string("the sale does not add up: ") + c.why);
        }
        // Only sale 1, before the broken line, is kept. Sale 3 is never reached even though it is
        // sound.
        EXPECT_EQ(read.sales.size(), 1u);
        EXPECT_EQ(read.hashes.size(), 1u);
    }
}

// A line that passes the hash check but whose numbers lie beyond what the
// fields hold: rewritten and rehashed the way a forger would.
std::string rehashed(std::string line, const std::string& from, const std::string& to)
{
    // Replaces the first occurrence of `from`, which must be present in the line.
    line.replace(line.find(from), from.size(), to);
    // The hash is the line's last field. It is recomputed over everything before it, and the line
    // is closed again with "\"}", so the chain check alone cannot catch the change.
    const std::string field = ",\"hash\":\"";
    const size_t at = line.rfind(field);
    return line.substr(0, at) + field + sha256Hex(line.substr(0, at)) + "\"}";
}

TEST(SaleArithmetic, NumbersBeyondTheirFieldsAreABrokenLine)
{
    // Each value is written into a validly hashed line: receipts past 64 and past 32 bits, a
    // receipt of 0, a quantity past 32 bits and a total past 64 bits.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\"receipt\":1,", "\"receipt\":9223372036854775817,"},
             {"\"receipt\":1,", "\"receipt\":4294967297,"},
             {"\"receipt\":1,", "\"receipt\":0,"},
             {"\"quantity\":1,", "\"quantity\":4294967297,"},
             {"\"total\":250,", "\"total\":99999999999999999999,"}}) {
        SCOPED_TRACE(to);
        // A one-line journal whose only sale starts the chain, hence the empty previous line.
        const JournalRead read = checkedRead(rehashed(journalLine(saleNumber(1), ""), from, to) + "\n");
        EXPECT_EQ(read.brokenLine, 1);
        EXPECT_TRUE(read.sales.empty());
    }
}

TEST(ChainHead, ANotedHeadCatchesACutEndAndARecomputedChain)
{
    std::vector<JournalSale> sales{saleNumber(1), saleNumber(2), saleNumber(3)};
    const JournalRead today = checkedJournal(sales);
    // A head is the sale count together with the first HEAD_HASH_DIGITS of the last sale's hash,
    // as the next checks show.
    const ChainHead head = chainHeadOf(today);
    EXPECT_EQ(head.sales, 3);
    EXPECT_EQ(head.hash.size(), HEAD_HASH_DIGITS);
    EXPECT_EQ(today.hashes[2].substr(0, HEAD_HASH_DIGITS), head.hash);

    ChainHead parsed;
    ASSERT_TRUE(parseChainHead(formatChainHead(head), parsed));
    EXPECT_EQ(parsed.sales, head.sales);
    EXPECT_EQ(parsed.hash, head.hash);
    ChainHead full;
    // A full 64-digit hash is accepted as well as the short prefix, and both match the same
    // journal.
    ASSERT_TRUE(parseChainHead("3:" + today.hashes[2], full)) << "the whole hash may be noted too";
    EXPECT_EQ(noteMismatch(today, full), "");
    EXPECT_EQ(noteMismatch(today, head), "");
    ChainHead earlier;
    // A head noted after sale 1 still matches the three-sale journal, because the journal still
    // begins with that chain.
    ASSERT_TRUE(parseChainHead(formatChainHead(chainHeadOf(checkedJournal({sales[0]}))), earlier));
    EXPECT_EQ(noteMismatch(today, earlier), "") << "the journal grew since: it still begins with that chain";
    ChainHead empty;
    ASSERT_TRUE(parseChainHead(formatChainHead(chainHeadOf(checkedJournal({}))), empty));
    // An empty journal's head is a count of 0 with sixteen zero digits. It matches any journal.
    EXPECT_EQ(formatChainHead(empty), "0:0000000000000000");
    EXPECT_EQ(noteMismatch(today, empty), "");

    // Dropping the last sale leaves every remaining hash valid, so only the noted count can reveal
    // it.
    const JournalRead cut = checkedJournal({sales[0], sales[1]});
    ASSERT_EQ(cut.brokenLine, 0) << "a cut end leaves an intact chain";
    EXPECT_EQ(noteMismatch(cut, head), "the journal holds 2 sales, fewer than the noted " + formatChainHead(head) +
                                           ": sales were cut from its end, or it was replaced");
    // Rebuilding the journal from the changed sales recomputes every later hash. The chain reads
    // whole, but sale 3's hash no longer matches the noted one.
    sales[1].cashier = "ben2"; // one sale changed and every hash after it recomputed
    const JournalRead recomputed = checkedJournal(sales);
    ASSERT_EQ(recomputed.brokenLine, 0);
    EXPECT_EQ(noteMismatch(recomputed, head),
              "sale 3 is not the one noted as " + formatChainHead(head) + ": the journal was rewritten");
    EXPECT_EQ(noteMismatch(recomputed, earlier), "") << "sale 1 is unchanged";
}

// The report keeps only a few things of the journal as its sales stream by:
// they must be what the whole journal, kept, would have given.
TEST(JournalTally, KeepsWhatTheWholeJournalWouldGive)
{
    std::vector<JournalSale> sales;
    for (int n = 1; n <= 7; ++n)
        sales.push_back(saleNumber(n)); // on 2026-12-01 to 03, two cashiers
    sales[6].items[0].name = "Aspirin 500 (new box)"; // the latest name in range shows
    const std::string text = journalOf(sales);
    const JournalRead whole = readJournal(text);
    ASSERT_EQ(whole.brokenLine, 0) << whole.why;
    std::vector<ChainHead> noted;
    // Noted heads at 0, 3 and 7 sales match. The one at 9 lies past the journal's end. The one
    // added below has the wrong hash for sale 5.
    for (int sale : {0, 3, 7, 9}) {
        ChainHead head;
        head.sales = sale;
        // Sixteen zeros for the empty head, the real prefix for sales in the journal, and a
        // made-up hash for the count beyond it.
        head.hash = sale == 0 ? std::string(16, '0') : sale <= 7 ? whole.hashes[sale - 1].substr(0, 16) : "0123456789abcdef";
        noted.push_back(head);
    }
    noted.push_back({5, "ffffffffffffffff"}); // not the hash of sale 5

    const char* from = "2026-12-02";
    const char* to = "2026-12-03";
    // Sums cover only 2026-12-02 and 03, while the head, receipts and first time come from every
    // sale read.
    JournalTally tally(from, to, noted, true);
    ASSERT_EQ(checkedRead(text, tally).brokenLine, 0);
    // The reference sums run over the whole kept list, so the streamed tally must agree with the
    // batch functions.
    const SalesSums expected = sumJournalSales(sales, from, to);
    EXPECT_EQ(tally.sums().all, expected.all);
    EXPECT_EQ(tally.sums().byDay, expected.byDay);
    EXPECT_EQ(tally.sums().byCashier, expected.byCashier);
    EXPECT_EQ(tally.sums().byProduct, expected.byProduct);
    EXPECT_EQ(tally.sums().byProduct.at("A1").name, "Aspirin 500 (new box)");
    EXPECT_EQ(tally.csv(), salesCsv(sales, from, to));
    EXPECT_EQ(formatChainHead(tally.head()), formatChainHead(chainHeadOf(whole)));
    EXPECT_EQ(tally.firstTime(), sales[0].time);
    // Every receipt is listed, including those outside the date range.
    EXPECT_EQ(tally.receipts(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    for (const ChainHead& head : noted) {
        SCOPED_TRACE(formatChainHead(head));
        EXPECT_EQ(tally.mismatchWith(head), noteMismatch(whole, head));
        // A head matches exactly when its count is within the seven sales and its hash is right,
        // which leaves 0, 3 and 7.
        EXPECT_EQ(tally.mismatchWith(head).empty(), head.sales <= 7 && head.sales != 5);
    }
}

TEST(ChainHead, OnlyCountsWithSixteenToSixtyFourHexDigitsAreHeads)
{
    ChainHead head;
    // Upper-case hex is accepted and stored in lower case.
    EXPECT_TRUE(parseChainHead("12:0123456789ABCDEF", head));
    EXPECT_EQ(head.hash, "0123456789abcdef");
    EXPECT_EQ(head.sales, 12);
    // Refused here: fifteen digits, a non-hex digit, a missing or non-numeric or negative count, a
    // space instead of the colon, no hash, a bare file name, and a nineteen-digit count.
    for (const char* text : {"12:0123456789abcde", "12:0123456789abcdeg", ":0123456789abcdef", "x:0123456789abcdef",
                             "-1:0123456789abcdef", "12 0123456789abcdef", "12:", "heads.txt",
                             "1234567890123456789:0123456789abcdef"})
        EXPECT_FALSE(parseChainHead(text, head)) << text;
    // Sixty-five digits, one past the longest hash a head may carry.
    EXPECT_FALSE(parseChainHead("1:" + std::string(65, 'a'), head));
}

TEST(ReceiptCrossCheck, ReceiptsAndJournalSalesWithoutTheirOtherHalf)
{
    std::vector<JournalSale> sales{saleNumber(4), saleNumber(5), saleNumber(7)};
    // 1-3: before the journal; 6, 8: no journal line; 5: its file is gone.
    const ReceiptCrossCheck check = crossCheckReceipts(sales, {8, 1, 2, 3, 4, 6, 7});
    EXPECT_EQ(check.older, 3);
    // Listed in ascending order even though 8 came first.
    EXPECT_EQ(check.unjournalled, (std::vector<int>{6, 8}));
    EXPECT_EQ(check.missingFiles, (std::vector<int>{5}));
    EXPECT_EQ(crossCheckReceipts({}, {1, 2}).older, 2) << "with no journal every receipt is older";
    // Names pad the number to four digits.
    EXPECT_EQ(receiptNameList({6, 8}), "receipt0006.txt, receipt0008.txt");
    const std::string many = receiptNameList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // Eleven numbers: the list stops after the tenth name and ends with ", ...", which makes
    // exactly these last 20 characters.
    EXPECT_EQ(many.substr(many.size() - 20), "receipt0010.txt, ...");
}

TEST(ReportOptions, DatesRangesAndTheCsvFile)
{
    const std::string existing =
        (std::filesystem::temp_directory_path() / ("pos-report-exists-" + std::to_string(std::random_device()())))
            .string();
    // An empty file that --csv must refuse to overwrite. It is removed at the end of the test.
    std::fclose(std::fopen(existing.c_str(), "wb"));
    const struct {
        std::vector<std::pair<std::string, std::string>> given;
        const char* problem; // empty: accepted
        const char* from = "";
        const char* to = "";
    } cases[] = {
        {{}, "", "2026-06-15", "2026-06-15"},
        {{{"--from", "2024-02-29"}}, "", "2024-02-29", "2026-06-15"},
        {{{"--to", "2026-01-31"}}, "", "2026-01-31", "2026-01-31"},
        {{{"--from", "2026-07-01"}}, "", "2026-07-01", "2026-07-01"},
        {{{"--from", "2000-02-29"}, {"--to", "2000-03-01"}}, "", "2000-02-29", "2000-03-01"},
        {{{"--from", "2026-02-30"}}, "--from 2026-02-30 is not a date (YYYY-MM-DD)"},
        {{{"--to", "2026-13-45"}}, "--to 2026-13-45 is not a date (YYYY-MM-DD)"},
        {{{"--from", "2025-02-29"}}, "--from 2025-02-29 is not a date (YYYY-MM-DD)"},
        {{{"--from", "1900-02-29"}}, "--from 1900-02-29 is not a date (YYYY-MM-DD)"},
        {{{"--from", "2026-6-1"}}, "--from 2026-6-1 is not a date (YYYY-MM-DD)"},
        {{{"--from", "2026-06-00"}}, "--from 2026-06-00 is not a date (YYYY-MM-DD)"},
        {{{"--from", "2026-12-31"}, {"--to", "2026-12-01"}}, "--from 2026-12-31 is after --to 2026-12-01"},
        {{{"--csv", existing}}, "already exists"},
        {{{"--expect", existing + ".none"}}, "cannot read"},
    };
    for (const auto& c : cases) {
        CommandArguments arguments;
        std::string shown;
        for (const auto& [option, value] : c.given) {
            // Each option may repeat, so its values are collected in a list.
            arguments.options[option].push_back(value);
            shown += option + " " + value + " ";
        }
        SCOPED_TRACE(shown);
        ReportOptions options;
        std::string problem;
        const bool accepted = readReportOptions(arguments, "2026-06-15", options, problem);
        if (*c.problem == '\0') {
            EXPECT_TRUE(accepted) << problem;
            EXPECT_EQ(options.from, c.from);
            EXPECT_EQ(options.to, c.to);
        } else {
            EXPECT_FALSE(accepted);
            // Only a part of the message is checked, since the file cases include a path.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
    std::remove(existing.c_str());
}

TEST(SalesCsv, TextCellsAreQuotedAndNeverRunAsFormulas)
{
    // Text is quoted when it holds a comma or a quote, with inner quotes doubled. A leading =, +,
    // -, @, tab or carriage return gets an apostrophe and quotes. An "=" elsewhere and an empty
    // text pass unchanged.
    const std::pair<std::string, std::string> cells[] = {
        {"ana", "ana"},
        {"a,\"b\"", "\"a,\"\"b\"\"\""},
        {"=1+2", "\"'=1+2\""},
        {"+1", "\"'+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& [text, cell] : cells)
        EXPECT_EQ(csvTextCell(text), cell) << text;

    std::vector<JournalSale> sales{saleNumber(1), saleNumber(2)};
    sales[1].cashier = "=HYPERLINK(\"x\")";
    // Rows end in CRLF, money is in pesos with two decimals, and the cashier formula comes out
    // quoted and disarmed.
    EXPECT_EQ(salesCsv(sales, "2026-12-01", "2026-12-31"),
              "receipt,time,cashier,items,total,taxable,vat,cash,change\r\n"
              "1,2026-12-02T10:11:00+08:00,ana,1,2.50,2.23,0.27,1000.00,997.50\r\n"
              "2,2026-12-03T10:12:00+08:00,\"'=HYPERLINK(\"\"x\"\")\",2,5.00,4.46,0.54,1000.00,995.00\r\n");
}

TEST(ReportTables, TotalsPerDayCashierAndProductWithBars)
{
    std::vector<JournalSale> sales;
    for (int n = 1; n <= 4; ++n)
        sales.push_back(saleNumber(n));
    // The sale's own total is left unchanged, so the day and cashier rows still show sale 3 as
    // 7.50, while the product table counts Balm's 90.00.
    sales[2].items.push_back({"B2", "Balm", 1, 9000, 9000, {}}); // sold once, for the most
    // Sales 1 to 4 fall on days 2, 3, 1 and 2.
    const std::string text = printed([&](FILE* out) { printReport(out, sales, "2026-12-01", "2026-12-03", false); });
    // Sales 1..4 fall on days 2, 3, 1, 2.
    EXPECT_NE(text.find("2026-12-01                1           7.50           6.70           0.80\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("ana                       2          10.00"), std::string::npos) << text;
    EXPECT_NE(text.find("TOTAL                     4          25.00"), std::string::npos) << text;
    const size_t balm = text.find("B2              Balm"), aspirin = text.find("A1              Aspirin");
    ASSERT_NE(balm, std::string::npos) << text;
    EXPECT_LT(balm, aspirin) << "by amount, highest first: Balm 90.00, Aspirin 25.00 (10 sold)";
    // The product's name is printed as it is, quote marks included, in its padded column.
    EXPECT_NE(text.find("Aspirin \"500\"" + std::string(7, ' ') + std::string(9, ' ') + "10          25.00\n"),
              std::string::npos)
        << text;
    // Day 2 has the largest gross of the three days, so its bar is full: forty '#' with the last
    // argument false.
    EXPECT_NE(text.find("2026-12-02          12.50 " + std::string(40, '#') + "\n"), std::string::npos) << text;
}

TEST(ReportTables, DaysWithoutSalesAreChartedButNotListed)
{
    const std::string text =
        printed([&](FILE* out) { printReport(out, {saleNumber(1)}, "2026-12-01", "2026-12-03", true); });
    const size_t chart = text.find("GROSS PER DAY");
    ASSERT_NE(chart, std::string::npos);
    // "GROSS PER DAY" is 13 characters long, so the first row for day 1 comes right after the
    // chart's heading and no earlier table lists it.
    EXPECT_EQ(text.find("\n2026-12-01"), chart + 13) << "no row for the quiet day before the chart:\n" << text;
    // Days without sales still get a chart row, with an empty bar.
    EXPECT_NE(text.find("2026-12-01           0.00 \n"), std::string::npos) << text;
    EXPECT_NE(text.find("2026-12-03           0.00 \n"), std::string::npos) << text;
    std::string fullBar;
    // With the last argument true, bars are drawn with this UTF-8 block character instead of '#'.
    for (int i = 0; i < 40; ++i)
        fullBar += "\xE2\x96\x88";
    EXPECT_NE(text.find("2026-12-02           2.50 " + fullBar + "\n"), std::string::npos) << text;
}

TEST(ReportTables, SumsPastSixtyFourBitsNeitherWrapNorCrash)
{
    // The largest sale the till accepts, many times on one day: the day's
    // gross passes 2^63 centavos, which only a forged journal could hold.
    JournalSale largest = saleNumber(1);
    // Quantity and price at their largest, with every other field derived as the till does.
    largest.items[0] = {"A1", "Max", 10000, MAX_PRICE_CENTAVOS, 10000 * MAX_PRICE_CENTAVOS, {}};
    largest.total = 10000 * MAX_PRICE_CENTAVOS;
    largest.taxable = taxableOf(largest.total);
    largest.vat = largest.total - largest.taxable;
    largest.cash = largest.total;
    largest.change = 0;
    // Confirms the sale passes the arithmetic check, so the sums below come from a sale the till
    // could write.
    ASSERT_EQ(saleArithmeticProblem(largest), "");
    std::vector<JournalSale> three(3, largest);
    const std::string small = printed([&](FILE* out) { printReport(out, three, "2026-12-02", "2026-12-02", false); });
    EXPECT_NE(small.find("TOTAL                     3 299999999700.00 "), std::string::npos) << small;
    EXPECT_NE(small.find("2026-12-02 299999999700.00 " + std::string(40, '#') + "\n"), std::string::npos) << small;

    // Beyond what the till writes: three sales of 4e18 centavos add up past 2^63.
    JournalSale forged = largest;
    // Three of these make 1.2e19 centavos, more than a long long holds, yet the report prints
    // 120000000000000000.00 without wrapping.
    forged.items[0].amount = forged.total = forged.taxable = 4'000'000'000'000'000'000;
    const std::string big = printed([&](FILE* out) {
        printReport(out, std::vector<JournalSale>(3, forged), "2026-12-02", "2026-12-02", false);
    });
    EXPECT_NE(big.find("TOTAL                     3 120000000000000000.00 120000000000000000.00 "), std::string::npos)
        << big;
    EXPECT_NE(big.find("2026-12-02 120000000000000000.00 " + std::string(40, '#') + "\n"), std::string::npos) << big;
    // Amounts under a peso keep their sign and leading zero.
    EXPECT_EQ(formatReportSum(-5), "-0.05");
}

} // namespace
