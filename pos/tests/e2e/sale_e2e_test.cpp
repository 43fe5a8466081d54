// A cashier's sale from login to the printed receipt, the low-stock e-mails,
// and a cart kept while an admin changes the products under it.
#include "json_value.h"
#include "pos_process.h"

#include <filesystem>
#include <regex>

namespace {

// The receipt's full-width rulers, 60 characters each.
const std::string HYPHENS(60, '-');
const std::string EQUALS(60, '=');

// The receipt with its date line (a clock reading) replaced by "DATE: *".
std::string withoutDate(const std::string& receipt, std::string& dateLine)
{
    std::vector<std::string> lines = PosProcessTest::splitLines(receipt);
    std::string rest;
    for (const std::string& line : lines) {
        if (line.rfind("DATE: ", 0) == 0) {
            dateLine = line;
            rest += "DATE: *\n";
        } else {
            rest += line + "\n";
        }
    }
    return rest;
}

// Full month name, two-digit day, a year in the 2000s, and a 12-hour clock with AM or PM.
const std::regex RECEIPT_DATE(
    "DATE: (January|February|March|April|May|June|July|August|September|October|November|December) "
    "(0[1-9]|[12][0-9]|3[01]), 20[0-9]{2} - (0[1-9]|1[0-2]):[0-5][0-9] (AM|PM)");

// Capture groups: 1 is the name, 2 is the event, 3 is the hour, and 4 is the date as two digits,
// two digits and four digits.
const std::regex LOG_LINE("([a-z]+) - (Logged IN|Logged OUT) at ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] "
                          "([0-9]{2}/[0-9]{2}/[0-9]{4})");

class SaleTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        // Product files differ from test to test, so each test writes its own.
        writeWorkFile("cashiers.txt", "ana,secret\n");
        writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    }
};

TEST_F(SaleTest, WholeSaleFromLoginToPrintedReceipt)
{
    writeWorkFile("products.txt", "A123,Paracetamol,12.50,10\nB7,Vitamin C,10.00,20\n");
    // With 0001 and 0003 taken, the sale must use the free number 0002 and leave both files as
    // they are.
    writeWorkFile("receipt0001.txt", "first\n");
    writeWorkFile("receipt0003.txt", "third\n");
    // The date is read both before and after the run, so a run that crosses midnight still matches
    // one of them.
    const std::string dateBefore = logDateToday();

    // The cash inputs are "abc" (not a number), "10" (below 47.50), "" (asked again with no
    // message) and then "100". A second finish with the cart emptied prints "Cart is empty!".
    PosResult run = runPos(typed({"2", "ana", "secret", //
                                  "1", "A123", "3",     //
                                  "1", "B7", "1",       //
                                  "2", "abc", "10", "", "100", //
                                  "2",                  // the cart is empty again
                                  "3", "3"}));

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {
        "\n=== CASHIER LOGIN ===\nUsername: Password: Welcome, ana!\n", texts::pauseShown(),
        "\n=== CASHIER MENU ===\n[1] Scan/Add Product to Cart\n[2] Finish Transaction (Print Receipt)\n"
        "[3] Logout\nChoice: Enter barcode: Item: Paracetamol - P12.50 (Stock: 10)\nEnter quantity to buy: ",
        "Item: Vitamin C - P10.00 (Stock: 20)\n",
        "Total: P47.50\nEnter cash amount: "
        "\xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\nEnter cash amount: "
        "\xE2\x9D\x8C Not enough cash! You need at least P47.50.\nEnter cash amount: Enter cash amount: "
        "Receipt saved as receipt0002.txt\n",
        "Cart is empty!\n",
        "Cashier ana has logged out.\n",
        "Exiting program...\n"}));
    // The cash prompt repeats three times, but the total is printed only once.
    EXPECT_EQ(countOf(run.out, "Total: P47.50"), 1u) << "the total is shown once, before the first cash prompt";

    std::string dateLine;
    // 3 x 12.50 + 10.00 = 47.50, and 47.50 / 1.12 = 42.41 taxable, so VAT = 47.50 - 42.41 = 5.09
    // and change = 100 - 47.50 = 52.50.
    EXPECT_EQ(withoutDate(readWorkFile("receipt0002.txt"), dateLine),
              "                  TEAM ORVA STORE\n"
              "            QV Main Pharmacy, Philippines\n"
              "                 Tel: (63) 0955-3030\n" +
                  EQUALS + "\n"
                  "RECEIPT #: 0002\n"
                  "DATE: *\n"
                  "CASHIER: ana\n" +
                  HYPHENS + "\n"
                  "Paracetamol           3x \xE2\x82\xB1" "37.50\n"
                  "Vitamin C             1x \xE2\x82\xB1" "10.00\n" +
                  HYPHENS + "\n"
                  "TAXABLE               \xE2\x82\xB1" "42.41\n"
                  "VAT 12%               \xE2\x82\xB1" "5.09\n"
                  "TOTAL                 \xE2\x82\xB1" "47.50\n" +
                  HYPHENS + "\n"
                  "CASH                  \xE2\x82\xB1" "100.00\n"
                  "CHANGE                \xE2\x82\xB1" "52.50\n" +
                  HYPHENS + "\n"
                  "Paid with CASH\n"
                  "\n"
                  "         Salamat!! balik-balik lang\n" +
                  EQUALS + "\n");
    EXPECT_TRUE(std::regex_match(dateLine, RECEIPT_DATE)) << dateLine;
    EXPECT_EQ(readWorkFile("receipt0001.txt"), "first\n");
    EXPECT_EQ(readWorkFile("receipt0003.txt"), "third\n");

    // Stock was taken as each item entered the cart.
    EXPECT_EQ(readWorkFile("products.txt"), "A123,Paracetamol,12.50,7\nB7,Vitamin C,10.00,19\n");

    // lp is waited for: its record is there as soon as pos has ended.
    std::vector<ToolRecord> printed = records(tools::print);
    ASSERT_EQ(printed.size(), 1u);
    // The print tool is called once, with the receipt file name and from the work folder.
    EXPECT_EQ(printed[0].args, printArguments("receipt0002.txt"));
    EXPECT_EQ(printed[0].cwd, work());
    EXPECT_TRUE(records(tools::mail).empty());

    std::vector<std::string> log = splitLines(readWorkFile("cashier_logs.txt"));
    ASSERT_EQ(log.size(), 2u);
    std::smatch in, out;
    ASSERT_TRUE(std::regex_match(log[0], in, LOG_LINE)) << log[0];
    ASSERT_TRUE(std::regex_match(log[1], out, LOG_LINE)) << log[1];
    EXPECT_EQ(in[1], "ana");
    EXPECT_EQ(in[2], "Logged IN");
    EXPECT_EQ(out[1], "ana");
    EXPECT_EQ(out[2], "Logged OUT");
    // Day first, then month: the date of today when the test ran.
    const std::string dateAfter = logDateToday();
    // Only the date is checked, against either of the two readings.
    EXPECT_TRUE(in[4] == dateBefore || in[4] == dateAfter) << log[0];
}

TEST_F(SaleTest, CashEqualToTheTotalLeavesNoChange)
{
    // 10.00 / 1.12 = 8.93 taxable and 10.00 - 8.93 = 1.07 VAT. Exact cash is accepted on the first
    // try with 0.00 change.
    writeWorkFile("products.txt", "T10,Gauze,10.00,9\n");
    PosResult run = runPos(typed({"2", "ana", "secret", "1", "T10", "1", "2", "10", "3", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"Total: P10.00\nEnter cash amount: Receipt saved as receipt0001.txt\n"}));
    std::string receipt = readWorkFile("receipt0001.txt");
    EXPECT_TRUE(inOrder(receipt, {"RECEIPT #: 0001\n", "CASHIER: ana\n",
                                  "Gauze                 1x \xE2\x82\xB1" "10.00\n",
                                  "TAXABLE               \xE2\x82\xB1" "8.93\n"
                                  "VAT 12%               \xE2\x82\xB1" "1.07\n"
                                  "TOTAL                 \xE2\x82\xB1" "10.00\n",
                                  "CASH                  \xE2\x82\xB1" "10.00\n"
                                  "CHANGE                \xE2\x82\xB1" "0.00\n"}))
        << receipt;
}

TEST_F(SaleTest, SellingOneUnitAtATimeDownToZeroSendsAnEmailPerSale)
{
    configureMail();
    writeWorkFile("products.txt", "P1,Cough Syrup,5.00,5\n");
    std::vector<std::string> lines{"2", "ana", "secret"};
    // All five sales happen in one login, each with one unit paid with exact cash.
    for (int sale = 0; sale < 5; ++sale)
        lines.insert(lines.end(), {"1", "P1", "1", "2", "5"});
    // After this refused add the cart stays empty, so logging out drops nothing.
    lines.insert(lines.end(), {"1", "P1", "1"}); // none left: refused, no e-mail
    lines.insert(lines.end(), {"3", "3"});
    PosResult run = runPos(typed(lines));
    EXPECT_EQ(run.status, 0);

    // Leaving 4 sends nothing; leaving 3, 2, 1 and 0 sends one each.
    EXPECT_EQ(countOf(run.out, "LOW STOCK WARNING"), 4u);
    EXPECT_EQ(countOf(run.out, "Sending low-stock email"), 4u);
    EXPECT_TRUE(inOrder(run.out, {
        "Item: Cough Syrup - P5.00 (Stock: 5)\nEnter quantity to buy: ",
        "Item: Cough Syrup - P5.00 (Stock: 4)\nEnter quantity to buy: "
        "\n\xE2\x9A\xA0 LOW STOCK WARNING: Cough Syrup (Remaining: 3)\n"
        "\n\xF0\x9F\x93\xA7 Sending low-stock email for Cough Syrup...\n",
        "\n\xE2\x9A\xA0 LOW STOCK WARNING: Cough Syrup (Remaining: 2)\n",
        "\n\xE2\x9A\xA0 LOW STOCK WARNING: Cough Syrup (Remaining: 1)\n",
        "\n\xE2\x9A\xA0 LOW STOCK WARNING: Cough Syrup (Remaining: 0)\n"
        "\n\xF0\x9F\x93\xA7 Sending low-stock email for Cough Syrup...\n",
        "Item: Cough Syrup - P5.00 (Stock: 0)\nEnter quantity to buy: "
        "\xE2\x9D\x8C Not enough stock available! (Current: 0)\n"}));
    EXPECT_EQ(readWorkFile("products.txt"), "P1,Cough Syrup,5.00,0\n");
    // The key is handed over through a pipe only: pos leaves it in no file
    // but the one it came from.
    for (const std::string& folder : {work(), home()}) {
        // Every file under the work folder and the home folder, subfolders included, is searched
        // for the key.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename() != "mail.conf") {
                EXPECT_EQ(countOf(readFile(entry.path().string()), texts::apiKey), 0u) << entry.path();
            }
        }
    }

    // The mail program is waited for, so all four records are there once pos has ended.
    std::vector<ToolRecord> mails = records(tools::mail);
    // Remaining 4 triggers nothing; remaining 3, 2, 1 and 0 send one e-mail each.
    ASSERT_EQ(mails.size(), 4u);
    for (size_t i = 0; i < mails.size(); ++i) {
        SCOPED_TRACE("e-mail " + std::to_string(i + 1));
        // The key travels on standard input only, never in the argument list.
        for (const std::string& arg : mails[i].args)
            EXPECT_EQ(countOf(arg, texts::apiKey), 0u) << arg;
        const MailRequest request = mailRequestOf(mails[i]);
        ASSERT_EQ(request.problem, "") << mails[i].input;
        EXPECT_EQ(request.url, "https://mail-api.example.com/v3/smtp/email");
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.apiKey, texts::apiKey);
        EXPECT_TRUE(request.contentType == "application/json" ||
                    request.contentType == "application/json; charset=utf-8")
            << request.contentType;

        std::optional<JsonValue> body = parseJson(request.body);
        ASSERT_TRUE(body) << request.body;
        const JsonValue& b = *body;
        // Exactly four top-level members: sender, to, subject and htmlContent.
        EXPECT_EQ(b.members.size(), 4u);
        EXPECT_EQ(b["sender"]["email"].text, "store@orva-pharmacy.example.com");
        EXPECT_EQ(b["sender"]["name"].text, "ORVA PHARMACY");
        ASSERT_EQ(b["to"].items.size(), 1u);
        EXPECT_EQ(b["to"][0]["email"].text, "supplier@example.com");
        EXPECT_EQ(b["to"][0]["name"].text, "Supplier");
        EXPECT_EQ(b["subject"].text, "Orva Pharmacy Stock Alert");
        // E-mail i reports 3 - i, so the quantities go 3, 2, 1, 0.
        EXPECT_EQ(b["htmlContent"].text, "<h1>Low Stock Alert</h1><p>Product <b>Cough Syrup</b> is almost out of "
                                         "stock. Current quantity: " + std::to_string(3 - static_cast<int>(i)) +
                                             "</p>");
    }
}

// A name typed at the console is letters, digits and blanks, but the product
// file may hold any name; the request must stay well-formed whatever it holds.
TEST_F(SaleTest, EmailCarriesAnyStoredNameSafely)
{
    // The name holds the characters that HTML and JSON must escape: &, double quotes, angle
    // brackets, a backslash and an apostrophe.
    const std::string name = "A&B \"x\" <y> \\z It's";
    configureMail();
    writeWorkFile("products.txt", "Q1," + name + ",1.00,4\n");
    // Adding one unit leaves 3, which sends the e-mail. The cashier then logs out without
    // finishing, so no receipt is made.
    PosResult run = runPos(typed({"2", "ana", "secret", "1", "Q1", "1", "3", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"LOW STOCK WARNING: " + name + " (Remaining: 3)\n"}));
    std::vector<ToolRecord> mails = records(tools::mail);
    ASSERT_EQ(mails.size(), 1u);
    const MailRequest request = mailRequestOf(mails[0]);
    ASSERT_EQ(request.problem, "") << mails[0].input;
    std::optional<JsonValue> body = parseJson(request.body);
    ASSERT_TRUE(body) << request.body;
    // HTML entities protect the HTML, and the backslash stays a plain character. The body parses
    // back as JSON, which shows that its quotes and backslash were escaped too.
    EXPECT_EQ((*body)["htmlContent"].text, "<h1>Low Stock Alert</h1><p>Product <b>A&amp;B &quot;x&quot; &lt;y&gt; "
                                           "\\z It&#39;s</b> is almost out of stock. Current quantity: 3</p>");
}

// The bare PosProcessTest fixture installs no recording tools, so the mail and print programs
// cannot be found.
TEST_F(PosProcessTest, MissingMailAndPrintProgramsAreReportedAndTheSaleGoesOn)
{
    configureMail();
    writeWorkFile("cashiers.txt", "ana,secret\n");
    writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");
    PosResult run = runPos(typed({"2", "ana", "secret", "1", "P1", "1", "2", "5", "3", "3"}));
    EXPECT_EQ(run.status, 0);
    // Standard error reports the mail program before the print program, following the order of the
    // sale.
    EXPECT_TRUE(inOrder(run.err, {notFoundReport(tools::mail), notFoundReport(tools::print)}))
        << run.err;
    EXPECT_TRUE(inOrder(run.out, {"Sending low-stock email for Cough Syrup...\n", "Receipt saved as receipt0001.txt\n",
                                  "Cashier ana has logged out.\n"}));
    // The stock is still taken and the receipt still written, even though neither program ran.
    EXPECT_EQ(readWorkFile("products.txt"), "P1,Cough Syrup,5.00,3\n");
    EXPECT_TRUE(workFileExists("receipt0001.txt"));
}

TEST_F(SaleTest, WithoutAKeyNoMailIsSentAndTheSaleGoesOn)
{
    writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");
    // A mail.conf with a sender but no api_key.
    writeWorkFile("mail.conf", "sender=shop@example.com\n");
    PosResult run = runPos(typed({"2", "ana", "secret", "1", "P1", "1", "2", "5", "3", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"\n\xE2\x9A\xA0 LOW STOCK WARNING: Cough Syrup (Remaining: 3)\n"
                                  "\n\xF0\x9F\x93\xA7 Sending low-stock email for Cough Syrup...\n"
                                  "\xE2\x9D\x8C E-mail is not set up: no api_key in mail.conf. No e-mail was sent.\n",
                                  "Receipt saved as receipt0001.txt\n"}));
    // Nothing reaches the mail program; the message on standard output is the only sign.
    EXPECT_TRUE(records(tools::mail).empty());
    EXPECT_EQ(readWorkFile("products.txt"), "P1,Cough Syrup,5.00,3\n");
}

// A cashier who logs out leaves no cart to the next one: her customer's items
// are dropped, nothing was taken for them, and the next receipt holds only
// what the next cashier rang up.
TEST_F(SaleTest, ACartIsNeverCarriedToTheNextCashier)
{
    writeWorkFile("products.txt", "A1,Aspirin,2.00,50\nB1,Bandage,3.00,50\n");
    // The first "3" logs ana out with two lines in her cart; she then logs in again and sells one
    // Bandage.
    PosResult run = runPos(typed({
        "2", "ana", "secret", "1", "A1", "2", "1", "B1", "1", "3", // cart: Aspirin x2, Bandage x1; logout
        "2", "ana", "secret", "1", "B1", "1",                      // the next cashier's customer
        "2", "100", "3", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"\xE2\x9A\xA0 The open cart was dropped (2 lines); nothing was taken from stock.\n"
                                  "Cashier ana has logged out.\n",
                                  "Welcome, ana!\n", "Item: Bandage - P3.00 (Stock: 50)\n", "Total: P3.00\n"}));
    std::string receipt = readWorkFile("receipt0001.txt");
    EXPECT_TRUE(inOrder(receipt, {HYPHENS + "\nBandage               1x \xE2\x82\xB1" "3.00\n" + HYPHENS + "\n"}))
        << receipt;
    // Six peso amounts: one item line plus taxable, VAT, total, cash and change; any carried-over
    // item would add more.
    EXPECT_EQ(countOf(receipt, "\xE2\x82\xB1"), 6u) << "one item line and five amount lines:\n" << receipt;
    // Only the finished sale's one Bandage leaves stock, and Aspirin stays at 50.
    EXPECT_EQ(readWorkFile("products.txt"), "A1,Aspirin,2.00,50\nB1,Bandage,3.00,49\n");
}

} // namespace
