// The owner's report: a scripted day of sales read back from the journal, in
// the terminal and as CSV; refused credentials; a tampered journal.
#include "pos_process.h"

#include <filesystem>
#include <regex>

namespace {

class ReportTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
        writeWorkFile("cashiers.txt", "ana,secret\nben,secret\n");
        writeWorkFile("products.txt", "A1,Aspirin,2.35,100\nB2,Vitamin C,12.50,100\nC3,Syrup,149.99,100\n");
    }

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
        const std::vector<std::pair<std::string, std::vector<std::string>>> sales = {
            {"ana", {"A1", "3", "B2", "1"}},
            {"ana", {"C3", "2"}},
            {"ben", {"A1", "1"}},
            {"ben", {"B2", "7", "A1", "2", "C3", "1"}},
            {"ana", {"B2", "1"}},
        };
        for (const auto& [cashier, items] : sales) {
            std::vector<std::string> lines{"2", cashier, "secret"};
            for (size_t i = 0; i < items.size(); i += 2)
                lines.insert(lines.end(), {"1", items[i], items[i + 1]});
            lines.insert(lines.end(), {"2", "1000", "3", "3"});
            ASSERT_EQ(runPos(typed(lines)).status, 0);
        }
    }
};

// Centavos of a "₱12.34" or "12.34" amount.
long long centavos(const std::string& amount)
{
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
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',' || c == '\n') {
            rows.back().push_back(field);
            field.clear();
            wasQuoted = false;
            if (c == '\n')
                rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.empty() || !rows.back().empty())
        rows.back().push_back(field);
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

TEST_F(ReportTest, TheDayAddsUpToItsReceiptsToTheCentavo)
{
    sellScriptedDay();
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
    EXPECT_TRUE(inOrder(run.out, {"Username: Password: journal intact: 5 sales\n", "The journal covers sales from ",
                                  "\n=== SALES ", "DAY ", "CASHIER ", "BARCODE ", "GROSS PER DAY\n"}))
        << run.out;
    // The TOTAL row of the day table: sales, gross, taxable, VAT.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("TOTAL +([0-9]+) +([0-9.]+) +([0-9.]+) +([0-9.]+)\n")));
    EXPECT_EQ(m[1], "5");
    EXPECT_EQ(centavos(m[2]), receiptsTotal);
    EXPECT_EQ(centavos(m[3]) + centavos(m[4]), receiptsTotal);
    EXPECT_EQ(centavos(m[4]), receiptsVat);
    // Products by quantity: Vitamin C 9, Aspirin 6, Syrup 3.
    EXPECT_TRUE(inOrder(run.out, {"B2              Vitamin C", "A1              Aspirin", "C3              Syrup"}));
    EXPECT_TRUE(std::regex_search(run.out, std::regex("B2 +Vitamin C +9 +112\\.50\n")));

    std::vector<std::vector<std::string>> rows = parseCsv(readWorkFile("day.csv"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"receipt", "time", "cashier", "items", "total", "taxable", "vat",
                                                 "cash", "change"}));
    long long csvTotal = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u);
        EXPECT_EQ(rows[i][0], std::to_string(i));
        csvTotal += centavos(rows[i][4]);
        EXPECT_EQ(centavos(rows[i][5]) + centavos(rows[i][6]), centavos(rows[i][4]));
    }
    EXPECT_EQ(csvTotal, receiptsTotal);
    EXPECT_EQ(rows[4][2], "ben");
    EXPECT_EQ(rows[4][3], "10");
}

TEST_F(ReportTest, WrongCredentialsShowNothing)
{
    sellScriptedDay();
    for (const char* credentials : {"orvapharmacy\nwrong\n", "ana\nsecret\n", ""}) {
        PosResult run = report(credentials);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Username: Password: Invalid credentials!\n");
    }
}

TEST_F(ReportTest, ATamperedJournalIsNamedAtItsLine)
{
    sellScriptedDay();
    std::string journal = readWorkFile("sales_journal.jsonl");
    size_t second = journal.find('\n') + 1;
    size_t digit = journal.find("\"total\":", second) + 8;
    journal[digit] = journal[digit] == '9' ? '1' : '9';
    writeWorkFile("sales_journal.jsonl", journal);
    PosResult run = report("orvapharmacy\norva123\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "Username: Password: journal broken at line 2: the line was changed after it was written\n");
}

TEST_F(ReportTest, AStoreWithOlderReceiptsSaysFromWhenTheJournalCovers)
{
    writeWorkFile("receipt0001.txt", "an old sale\n");
    writeWorkFile("receipt0002.txt", "an old sale\n");
    PosResult empty = report("orvapharmacy\norva123\n");
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(inOrder(empty.out, {"journal intact: 0 sales\nThe journal starts with the next sale.\n"
                                    "2 receipt files are not in the journal (sales from before it began).\n"}));
    ASSERT_EQ(runPos(typed({"2", "ana", "secret", "1", "A1", "1", "2", "5", "3", "3"})).status, 0);
    PosResult run = report("orvapharmacy\norva123\n");
    EXPECT_TRUE(inOrder(run.out, {"journal intact: 1 sales\nThe journal covers sales from ",
                                  "2 receipt files are not in the journal"}));
    EXPECT_TRUE(workFileExists("receipt0003.txt"));
}

} // namespace
