// The owner's report: a scripted day of sales read back from the journal, in
// the terminal and as CSV; refused credentials and options; a tampered,
// cut or rewritten journal; receipts and journal held against each other.
#include "pos_process.h"

#include <chrono>
#include <filesystem>
#include <regex>

namespace {

// Every ReportTest starts from one admin, two cashiers who share the password "secret", and three
// products with 100 in stock each, so that sellScriptedDay never runs short.
class ReportTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        // The recording tools must be in place before the day is sold, because each scripted sale
        // prints its receipt.
        installRecordingTools();
        writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
        writeWorkFile("cashiers.txt", "ana,secret\nben,secret\n");
        writeWorkFile("products.txt", "A1,Aspirin,2.35,100\nB2,Vitamin C,12.50,100\nC3,Syrup,149.99,100\n");
    }

    // Runs "pos report" followed by args, with credentials as the typed input; args is taken by
    // value because it is only appended to the command line.
    PosResult report(const std::string& credentials, std::vector<std::string> args = {})
    {
        RunOptions options;
        options.args = {"report"};
        options.args.insert(options.args.end(), args.begin(), args.end());
        return runPos(credentials, options);
    }

    // A day at two counters: each sale is (cashier, [barcode, quantity]...).
    void sellScriptedDay()
    {
        // Each entry is one run of pos, so five runs leave five journal lines and receipt0001 to
        // receipt0005 in this order. The sums are Aspirin 3+1+2=6, Vitamin C 1+7+1=9 and Syrup
        // 2+1=3.
        const std::vector<std::pair<std::string, std::vector<std::string>>> sales = {
            {"ana", {"A1", "3", "B2", "1"}},
            {"ana", {"C3", "2"}},
            {"ben", {"A1", "1"}},
            {"ben", {"B2", "7", "A1", "2", "C3", "1"}},
            {"ana", {"B2", "1"}},
        };
        for (const auto& [cashier, items] : sales) {
            // Menu choice 2 is the cashier login, followed by name and password.
            std::vector<std::string> lines{"2", cashier, "secret"};
            // items alternates barcode and quantity, so it is walked two at a time; each pair is
            // typed after menu choice 1 (add to cart).
            for (size_t i = 0; i < items.size(); i += 2)
                lines.insert(lines.end(), {"1", items[i], items[i + 1]});
            // Choice 2 finishes the sale with 1000 cash, which covers the largest sale (ana's 2 x
            // 149.99 = 299.98); then 3 logs out and 3 exits.
            lines.insert(lines.end(), {"2", "1000", "3", "3"});
            // An ASSERT here only returns from this helper, so the calling test goes on after a
            // failed sale, and its later checks fail in turn.
            ASSERT_EQ(runPos(typed(lines)).status, 0);
        }
    }
};

// Centavos of a "₱12.34" or "12.34" amount.
long long centavos(const std::string& amount)
{
    // regex_search takes the first amount anywhere in the string, so a label, a currency sign or
    // padding before it does no harm. Exactly two decimals are needed: "12.5" has no match and
    // gives -1, and "-3.05" gives -305.
    std::smatch m;
    std::regex number("(-?)([0-9]+)\\.([0-9]{2})");
    if (!std::regex_search(amount, m, number))
        return -1;
    long long value = std::stoll(m[2]) * 100 + std::stoll(m[3]);
    return m[1] == "-" ? -value : value;
}

// RFC 4180 fields: quoted fields may hold commas, doubled quotes and line ends.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    // Starts with one open row; a newline always opens the next one, and a trailing empty row is
    // dropped at the end.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and skips its twin; a lone quote
            // closes the quoted part.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && field.empty() && !wasQuoted) {
            // A quote opens quoting only at the start of a field and only once per field, so any
            // quote met later is kept as plain text.
            quoted = wasQuoted = true;
        } else if (c == ',' || c == '\n') {
            rows.back().push_back(field);
            field.clear();
            // A comma or newline ends the field and resets wasQuoted, so the next field may be
            // quoted again.
            wasQuoted = false;
            if (c == '\n')
                rows.emplace_back();
        } else if (c != '\r') {
            // A carriage return outside quotes is dropped, so CRLF line ends read like LF.
            field += c;
        }
    }
    // The last field is kept when the text does not end in a newline. With "a,b\n", the newline
    // leaves an empty row, which the next step removes, giving [[a,b]].
    if (!field.empty() || !rows.back().empty())
        rows.back().push_back(field);
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

TEST_F(ReportTest, TheDayAddsUpToItsReceiptsToTheCentavo)
{
    sellScriptedDay();
    // Both sums are in centavos, taken from the TOTAL and VAT lines of the five receipts.
    long long receiptsTotal = 0, receiptsVat = 0;
    for (int n = 1; n <= 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "receipt%04d.txt", n);
        for (const std::string& line : splitLines(readWorkFile(name))) {
            if (line.rfind("TOTAL ", 0) == 0)
                receiptsTotal += centavos(line);
            if (line.rfind("VAT 12%", 0) == 0)
                receiptsVat += centavos(line.substr(8));
        }
    }
    ASSERT_GT(receiptsTotal, 0);

    PosResult run = report("orvapharmacy\norva123\n", {"--csv", "day.csv"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // With stdout captured, the login prompts go only to standard error, and the report itself
    // goes only to standard output.
    EXPECT_EQ(run.err, "Username: Password: ") << "prompts stay out of a redirected report";
    EXPECT_TRUE(inOrder(run.out, {"journal intact: 5 sales\nchain head: 5:", "\nThe journal covers sales from ",
                                  "\n=== SALES ", "DAY ", "CASHIER ", "BARCODE ", "GROSS PER DAY\n"}))
        << run.out;
    // rfind at position 0 tests a prefix: the journal check is the very first thing on standard
    // output.
    EXPECT_EQ(run.out.rfind("journal intact", 0), 0u) << run.out;
    // The TOTAL row of the day table: sales, gross, taxable, VAT.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("TOTAL +([0-9]+) +([0-9.]+) +([0-9.]+) +([0-9.]+)\n")));
    EXPECT_EQ(m[1], "5");
    EXPECT_EQ(centavos(m[2]), receiptsTotal);
    // Per the row's own columns, taxable plus VAT must equal gross for the whole day.
    EXPECT_EQ(centavos(m[3]) + centavos(m[4]), receiptsTotal);
    EXPECT_EQ(centavos(m[4]), receiptsVat);
    // Products by amount: Syrup 449.97 (3 sold), Vitamin C 112.50 (9), Aspirin 14.10 (6).
    EXPECT_TRUE(inOrder(run.out, {"C3              Syrup", "B2              Vitamin C", "A1              Aspirin"}));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("B2 +Vitamin C +9 +112\\.50\n")));

    std::vector<std::vector<std::string>> rows = parseCsv(readWorkFile("day.csv"));
    // One header row plus one row per sale.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"receipt", "time", "cashier", "items", "total", "taxable", "vat",
                                                 "cash", "change"}));
    long long csvTotal = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u);
        // The receipt column counts from 1, in sale order.
        EXPECT_EQ(rows[i][0], std::to_string(i));
        csvTotal += centavos(rows[i][4]);
        EXPECT_EQ(centavos(rows[i][5]) + centavos(rows[i][6]), centavos(rows[i][4]));
    }
    EXPECT_EQ(csvTotal, receiptsTotal);
    // Row 4 is ben's second sale: the items column counts units, 7 + 2 + 1 = 10, not its three
    // lines.
    EXPECT_EQ(rows[4][2], "ben");
    EXPECT_EQ(rows[4][3], "10");
}

TEST_F(ReportTest, WrongCredentialsShowNothing)
{
    sellScriptedDay();
    // The three cases are a wrong password, a cashier's own login (a cashier is not an admin) and
    // no input at all. All three must look the same from outside.
    for (const char* credentials : {"orvapharmacy\nwrong\n", "ana\nsecret\n", ""}) {
        const auto start = std::chrono::steady_clock::now();
        PosResult run = report(credentials);
        // The time is measured around the whole run, so the one-second floor covers the process
        // start as well as the refusal.
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Username: Password: Invalid credentials!\n");
        EXPECT_GE(took, std::chrono::milliseconds(1000)) << "a wrong password is answered after a second";
    }
}

TEST_F(ReportTest, ATamperedJournalIsNamedAtItsLine)
{
    sellScriptedDay();
    std::string journal = readWorkFile("sales_journal.jsonl");
    // Start of the journal's second line; find searches from there, so the first sale stays
    // untouched.
    size_t second = journal.find('\n') + 1;
    // "\"total\":" is 8 characters long, so digit points at the first character of the second
    // sale's total.
    size_t digit = journal.find("\"total\":", second) + 8;
    // A '9' is turned into '1' and anything else into '9', so the byte differs from what was
    // written in every case.
    journal[digit] = journal[digit] == '9' ? '1' : '9';
    writeWorkFile("sales_journal.jsonl", journal);
    PosResult run = report("orvapharmacy\norva123\n");
    // Status 2 marks a broken journal, while status 1 is used for refused logins and options.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Username: Password: journal broken at line 2: the line was changed after it was written\n");
}

TEST_F(ReportTest, AStoreWithOlderReceiptsSaysFromWhenTheJournalCovers)
{
    // These two receipts come before any journal exists.
    writeWorkFile("receipt0001.txt", "an old sale\n");
    writeWorkFile("receipt0002.txt", "an old sale\n");
    PosResult empty = report("orvapharmacy\norva123\n");
    EXPECT_EQ(empty.status, 0);
    // An empty journal reports zero sales and a chain head of all zeros, and it still counts the
    // older receipt files.
    EXPECT_TRUE(inOrder(empty.out, {"journal intact: 0 sales\nchain head: 0:0000000000000000\n"
                                    "The journal starts with the next sale.\n"
                                    "2 receipt files are not in the journal (sales from before it began).\n"}));
    ASSERT_EQ(runPos(typed({"2", "ana", "secret", "1", "A1", "1", "2", "5", "3", "3"})).status, 0);
    PosResult run = report("orvapharmacy\norva123\n");
    EXPECT_TRUE(inOrder(run.out, {"journal intact: 1 sales\nchain head: 1:", "\nThe journal covers sales from ",
                                  "2 receipt files are not in the journal"}));
    // The new sale takes the number after the existing receipts, not 0001.
    EXPECT_TRUE(workFileExists("receipt0003.txt"));
}

// The number of sales and hash `pos report` shows as the chain head.
std::string chainHeadIn(const std::string& out)
{
    std::smatch m;
    // Captures "count:hash" with 16 to 64 lowercase hex digits. Without a match it returns an
    // empty string, so the check on "5:" fails and shows the output.
    return std::regex_search(out, m, std::regex("chain head: ([0-9]+:[0-9a-f]{16,64})\n")) ? m[1].str() : "";
}

TEST_F(ReportTest, ANotedChainHeadCatchesACutEndAndARewrittenJournal)
{
    sellScriptedDay();
    PosResult first = report("orvapharmacy\norva123\n");
    const std::string head = chainHeadIn(first.out);
    ASSERT_EQ(head.substr(0, 2), "5:") << first.out;
    // --expect takes a head given directly...
    PosResult same = report("orvapharmacy\norva123\n", {"--expect", head});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_TRUE(inOrder(same.out, {"chain head: " + head + "\n", "The journal begins with the noted chain " + head}));

    ASSERT_EQ(runPos(typed({"2", "ana", "secret", "1", "A1", "1", "2", "5", "3", "3"})).status, 0);
    // ...or a file of heads, in which a "#" line and a blank line are skipped.
    writeWorkFile("heads.txt", "# heads noted by the owner\n\n" + head + "\n");
    PosResult grown = report("orvapharmacy\norva123\n", {"--expect", "heads.txt"});
    // Six sales whose first five match the noted head still pass.
    EXPECT_EQ(grown.status, 0) << "a journal that grew still begins with the noted chain: " << grown.err;

    // The last two sales cut off: the chain that is left is intact, only the note shows the cut.
    const std::string journal = readWorkBytes("sales_journal.jsonl");
    std::vector<std::string> lines = splitLines(journal);
    // Six lines: the five scripted sales plus the one just made.
    ASSERT_EQ(lines.size(), 6u);
    writeWorkFile("sales_journal.jsonl", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n");
    // Without --expect, the shortened journal is reported as intact.
    EXPECT_EQ(report("orvapharmacy\norva123\n").status, 0);
    PosResult cut = report("orvapharmacy\norva123\n", {"--expect", head});
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, "Username: Password: journal does not begin with the noted chain: the journal holds 4 sales, "
                       "fewer than the noted " + head + ": sales were cut from its end, or it was replaced\n");

    // A journal written anew, chain and all (here by the till itself in
    // another folder, with other sales): intact, but not the noted one.
    std::filesystem::remove(workFile("sales_journal.jsonl"));
    // The names are built by hand as "receipt000" + n, which fits only for n below 10; here n runs
    // from 1 to 6.
    for (int n = 1; n <= 6; ++n)
        std::filesystem::remove(workFile("receipt000" + std::to_string(n) + ".txt"));
    for (int n = 0; n < 5; ++n)
        ASSERT_EQ(runPos(typed({"2", "ben", "secret", "1", "B2", "1", "2", "20", "3", "3"})).status, 0);
    PosResult rewritten = report("orvapharmacy\norva123\n", {"--expect", "heads.txt"});
    EXPECT_EQ(rewritten.status, 2);
    EXPECT_EQ(rewritten.err, "Username: Password: journal does not begin with the noted chain: sale 5 is not the one "
                             "noted as " + head + ": the journal was rewritten\n");
}

TEST_F(ReportTest, ReceiptFilesAndJournalSalesWithoutTheirOtherHalfAreNamed)
{
    // receipt0001 comes before the journal, so the three sales make receipt0002 to receipt0004.
    writeWorkFile("receipt0001.txt", "a sale from before the journal\n");
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(runPos(typed({"2", "ana", "secret", "1", "A1", "1", "2", "5", "3", "3"})).status, 0);
    ASSERT_TRUE(workFileExists("receipt0004.txt"));
    // Removing receipt0003 leaves a journal sale with no receipt file.
    std::filesystem::remove(workFile("receipt0003.txt"));
    // receipt0009 is numbered after the journal's first sale but has no line in the journal.
    writeWorkFile("receipt0009.txt", "a receipt the journal never saw\n");
    PosResult run = report("orvapharmacy\norva123\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(inOrder(run.out, {"journal intact: 3 sales\n",
                                  "1 receipt files are not in the journal (sales from before it began).\n",
                                  "\xE2\x9A\xA0 1 receipt files numbered after the journal's first sale have no "
                                  "journal line: receipt0009.txt\n",
                                  "\xE2\x9A\xA0 1 journal sales have no receipt file: receipt0003.txt\n"}))
        << run.out;
}

TEST_F(ReportTest, ACashierNamedLikeAFormulaIsTextInTheCsv)
{
    // A name starting with "=" would be read as a formula by a spreadsheet. The CSV must write it
    // with a leading apostrophe, so the field holds "'=1+2".
    writeWorkFile("cashiers.txt", "=1+2,secret\n");
    ASSERT_EQ(runPos(typed({"2", "=1+2", "secret", "1", "A1", "1", "2", "5", "3", "3"})).status, 0);
    PosResult run = report("orvapharmacy\norva123\n", {"--csv", "sales.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> rows = parseCsv(readWorkFile("sales.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][2], "'=1+2");
}

// Each refused command line: the problem and the usage on standard error,
// status 1, nothing asked and no file of the folder touched.
TEST_F(ReportTest, BadOptionsAreRefusedBeforeAnythingIsAskedOrWritten)
{
    sellScriptedDay();
    // old.csv stands for one of the owner's files that --csv must not overwrite.
    writeWorkFile("old.csv", "a file of the owner's\n");
#ifndef _WIN32
    // A link planted under the CSV's name takes the name too.
    std::filesystem::create_symlink("products.txt", workFile("link.csv"));
#endif
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"--from", "2026-02-30"}, "--from 2026-02-30 is not a date (YYYY-MM-DD)"},
        {{"--to", "2026-13-45"}, "--to 2026-13-45 is not a date (YYYY-MM-DD)"},
        {{"--from", "2026-12-31", "--to", "2026-12-01"}, "--from 2026-12-31 is after --to 2026-12-01"},
        {{"--csv", "sales_journal.jsonl"}, "sales_journal.jsonl already exists"},
        {{"--csv", "products.txt"}, "products.txt already exists"},
        {{"--csv", "old.csv"}, "old.csv already exists"},
#ifndef _WIN32
        {{"--csv", "link.csv"}, "link.csv already exists"},
#endif
        {{"--csv"}, "--csv needs a value (FILE)"},
        {{"--csv", "--from", "2026-01-01"}, "--csv needs a value (FILE)"},
        {{"--from", "2026-01-01", "--from", "2026-01-02"}, "--from is given twice"},
        {{"--expect", "5:xyz"}, "cannot read 5:xyz"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"today"}, "unexpected argument today"},
    };
    // The snapshot is taken after old.csv and link.csv exist, and each case is compared to it, so
    // any file a refused run creates or changes is caught.
    const auto before = workSnapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        PosResult run = report("orvapharmacy\norva123\n", c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // Each message begins with "pos report: " and the problem, and the usage follows on a
        // later line.
        EXPECT_EQ(run.err.rfind("pos report: " + c.problem, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("\nusage: pos "), std::string::npos) << run.err;
        EXPECT_EQ(workSnapshot(), before);
    }
}

} // namespace
