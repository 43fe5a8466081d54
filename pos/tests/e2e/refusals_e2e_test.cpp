// Every refused entry: its exact message, what is asked next, and store files
// left as they were.
#include "pos_process.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Every refusal case starts from these three store files. A case's own entry replaces the content
// of the base file with the same name, and each file is compared again after the run. The Aspirin
// stock of 5 is the "Current: 5" that the Quantities case expects.
const Files BASE_FILES = {{"admins.txt", "orvapharmacy,orva123,1\n"},
                          {"cashiers.txt", "ana,secret\n"},
                          {"products.txt", "A1,Aspirin,2.00,5\n"}};

// Stands for texts::pauseShown() in the table: on Windows that is asked of
// the command processor, which is done when a test runs, not when the tests
// are listed.
const std::string PAUSE = "<pause>";

// Copies the expected pieces and puts the real pause text in place of each PAUSE marker. The table
// itself stays unchanged, so it can be built before any test runs.
std::vector<std::string> withPause(std::vector<std::string> pieces)
{
    for (std::string& piece : pieces) {
        // The search goes on after the inserted text rather than after the marker, so a pause text
        // that itself held the marker could not be found again and replaced forever. For example,
        // "X<pause>" is found at 1, and the search resumes at 1 plus the length of the pause text.
        for (size_t at = 0; (at = piece.find(PAUSE, at)) != std::string::npos; at += texts::pauseShown().size())
            piece.replace(at, PAUSE.size(), texts::pauseShown());
    }
    return pieces;
}

const std::vector<std::string> ADMIN = {"1", "orvapharmacy", "orva123"};
const std::vector<std::string> CASHIER = {"2", "ana", "secret"};

// Builds count numbered records from 1 upward. For example, lines(2, "a", ",p,0") gives
// "a1,p,0\na2,p,0\n". SixthAdmin uses it to fill the file to 5 admins (the master plus 4), and
// FiftyFirstCashier to fill it to 50 cashiers (ana plus 49).
std::string lines(int count, const std::string& prefix, const std::string& rest)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + std::to_string(i) + rest + "\n";
    return text;
}

// One refused entry: the files to start from, how to log in, what to type, and the output pieces
// that must appear in order.
struct Refusal {
    const char* name;
    // Only names already in BASE_FILES take effect, because the test overwrites matching base
    // entries and adds none.
    Files files; // replace the base files of the same name
    std::vector<std::string> login;
    // The test appends the lines that leave the menus, so this holds only the dialogue under test.
    std::vector<std::string> input; // after the login; the menus are then left
    // Pieces are matched in order and may contain PAUSE, which withPause swaps for the real text
    // before matching.
    std::vector<std::string> expected;
    // Set only where a sale gets through after the refusals. In Cash, buying 2 of 5 Aspirin leaves
    // "A1,Aspirin,2.00,3".
    std::string productsAfter = {}; // empty: products.txt stays as it was
};

// Lets googletest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// Each case names one kind of refused entry. Where a dialogue loops, such as the quantity or cash
// prompts, several bad entries are typed in a row and each message must appear in turn before the
// entry that is accepted or the menu that follows.
const Refusal REFUSALS[] = {
    {"SixthAdmin", {{"admins.txt", "orvapharmacy,orva123,1\n" + lines(4, "a", ",p,0")}}, ADMIN, {"4"},
     {"Choice: Maximum admin limit reached!\n" + PAUSE}},
    {"FiftyFirstCashier", {{"cashiers.txt", "ana,secret\n" + lines(49, "c", ",p")}}, ADMIN, {"7"},
     {"Choice: Cannot add more cashiers!\n" + PAUSE}},
    {"CashierNameTaken", {}, ADMIN, {"7", "ana"},
     {"\nEnter cashier username (max 19 chars): Username already exists!\n" + PAUSE}},
    {"AdminToDeleteNotFound", {}, ADMIN, {"5", "zed"},
     {"Enter admin username to delete: Admin not found!\n"}},
    {"MasterAdminKept", {}, ADMIN, {"5", "orvapharmacy"},
     {"Enter admin username to delete: Cannot delete master admin!\n"}},
    {"NoCashiersToDelete", {{"cashiers.txt", ""}}, ADMIN, {"9"},
     {"Choice: No cashiers to delete!\n" + PAUSE}},
    {"CashierNumberOutOfRange", {}, ADMIN, {"9", "0", "9", "2"},
     {"Enter cashier number to delete: Invalid selection!\n", "Enter cashier number to delete: Invalid selection!\n"}},
    {"CashierNumberNotANumber", {}, ADMIN, {"9", "x"},
     {"Enter cashier number to delete: \xE2\x9D\x8C Invalid input! No cashier deleted.\n"}},
    {"NoLogs", {}, ADMIN, {"10"}, {"Choice: No logs found!\n"}},
    {"ProductToDeleteNotFound", {}, ADMIN, {"2", "Z9"}, {"Enter barcode of product to delete: Product not found!\n"}},
    {"AdminMenuChoice", {}, ADMIN, {"12", "99999999999"},
     {"Invalid choice! Please enter 1-11.\n", "Invalid choice! Please enter 1-11.\n"}},
    // A refused barcode ends the dialogue at once: the next line is a menu choice.
    {"BarcodeWithComma", {}, ADMIN, {"1", "A,1"},
     {"Enter barcode: \xE2\x9D\x8C Invalid barcode! Commas are not allowed.\n" + PAUSE +
      "\n=== ADMIN MENU ==="}},
    {"BarcodeWithSlash", {}, ADMIN, {"1", "a/b", "1", "a\\b", "1", ".", "1", ".."},
     {"Enter barcode: \xE2\x9D\x8C Invalid barcode! Slashes are not allowed, and \".\" or \"..\" cannot be a "
      "barcode.\n" + PAUSE + "\n=== ADMIN MENU ===",
      "Slashes are not allowed", "Slashes are not allowed", "Slashes are not allowed"}},
    {"AdminNameWithComma", {}, ADMIN, {"4", "bo,b", "pw"},
     {"Enter new admin username: Enter password: \xE2\x9D\x8C Invalid username! Commas are not allowed.\n"}},
    {"AdminPasswordWithComma", {}, ADMIN, {"4", "bob", "p,w"},
     {"Enter new admin username: Enter password: \xE2\x9D\x8C Invalid password! Commas are not allowed.\n"}},
    {"CashierNameWithComma", {}, ADMIN, {"7", "a,b"},
     {"\nEnter cashier username (max 19 chars): \xE2\x9D\x8C Invalid username! Commas are not allowed.\n" +
      PAUSE}},
    {"StockOutOfRange", {{"products.txt", "A1,Aspirin,2.00,2147483647\n"}}, ADMIN, {"1", "A1", "x", "1", "1"},
     {"Enter stock to add: \xE2\x9D\x8C Stock out of range! Nothing changed.\n"}},
    // Numbers that are no amounts, or beyond what is kept exactly.
    {"PriceThatIsNoAmount", {}, ADMIN, {"1", "N1", "Name", "nan", "5", "1", "N1", "Name", "10000000", "5"},
     {"Enter stock to add: \xE2\x9D\x8C Invalid price! Enter an amount from -9999999.99 to 9999999.99. "
      "Nothing changed.\n",
      "Enter stock to add: \xE2\x9D\x8C Invalid price! Enter an amount from -9999999.99 to 9999999.99. "
      "Nothing changed.\n"}},
    {"StockBeyondTheIntRange", {}, ADMIN, {"1", "N1", "Name", "1.00", "99999999999999999999"},
     {"Enter stock to add: \xE2\x9D\x8C Stock out of range! Nothing changed.\n"}},
    {"CashierNumberBeyondTheIntRange", {}, ADMIN, {"9", "4294967297"},
     {"Enter cashier number to delete: Invalid selection!\n"}},
    {"CashBeyondTheLimit", {}, CASHIER, {"1", "A1", "1", "2", "1" + std::string(40, '0'), "100000000000", "5"},
     {"Enter cash amount: \xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
      "Enter cash amount: \xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
      "Enter cash amount: Receipt saved as receipt0001.txt\n"},
     "A1,Aspirin,2.00,4\n"},
    // Nothing half-typed becomes a record.
    {"NulAsBarcode", {}, ADMIN, {"1", std::string(1, '\0')},
     {"Enter barcode: \xE2\x9D\x8C Invalid input! Text holding a NUL character is not allowed.\n"}},
    {"NulInAdminPassword", {}, ADMIN, {"4", "adm2", std::string(1, '\0')},
     {"Enter new admin username: Enter password: \xE2\x9D\x8C Invalid input! Text holding a NUL character is "
      "not allowed.\n"}},
    {"NulInCashierName", {}, ADMIN, {"7", std::string("a\0b", 3)},
     {"\nEnter cashier username (max 19 chars): \xE2\x9D\x8C Invalid input! Text holding a NUL character is "
      "not allowed.\n"}},
    {"NulInProductName", {}, ADMIN, {"1", "A1", std::string("Gh\0ost", 6), "Ghost", "1", "0"},
     {"Enter name (Letters/Numbers only): \xE2\x9D\x8C Invalid name! Special characters are not allowed.\n"
      "Enter name (Letters/Numbers only): Enter price: "}},
    {"AdminNameTaken", {}, ADMIN, {"4", "orvapharmacy", "other"},
     {"Enter new admin username: Enter password: Username already exists!\n"}},
    {"WrongAdminPassword", {}, {}, {"1", "orvapharmacy", "orva124"},
     {"\n=== ADMIN LOGIN ===\nUsername: Password: Invalid credentials!\n" + PAUSE +
      "\n=== ORVA PHARMACY SYSTEM ==="}},
    // An admin file that exists but is empty holds no admin: no default is made.
    {"NoAdminsAtAll", {{"admins.txt", ""}}, {}, {"1", "orvapharmacy", "orva123"},
     {"Invalid credentials!\n" + PAUSE + "\n=== ORVA PHARMACY SYSTEM ==="}},
    {"WrongCashierPassword", {}, {}, {"2", "ana", "Secret"},
     {"\n=== CASHIER LOGIN ===\nUsername: Password: Invalid cashier credentials!\n" + PAUSE +
      "\n=== ORVA PHARMACY SYSTEM ==="}},
    {"MainMenuChoice", {}, {}, {"4"}, {"Choice: Invalid choice! Please enter 1, 2, or 3 only.\n" + PAUSE}},
    {"CashierMenuChoice", {}, CASHIER, {"4"}, {"Choice: Invalid choice! Enter 1, 2, or 3.\n" + PAUSE}},
    {"ProductNotInStore", {}, CASHIER, {"1", "Z9"}, {"Enter barcode: Product not found!\n" + PAUSE}},
    {"CartEmpty", {}, CASHIER, {"2"}, {"Choice: Cart is empty!\n" + PAUSE}},
    {"Quantities", {}, CASHIER, {"1", "A1", "", "+3", "3.0", "3 ", "0", "000", "6"},
     {"Enter quantity to buy: \xE2\x9D\x8C Input cannot be empty. Try again.\n"
      "Enter quantity to buy: \xE2\x9D\x8C Invalid input! Please enter a number only.\n"
      "Enter quantity to buy: \xE2\x9D\x8C Invalid input! Please enter a number only.\n"
      "Enter quantity to buy: \xE2\x9D\x8C Invalid input! Please enter a number only.\n"
      "Enter quantity to buy: \xE2\x9D\x8C Quantity must be greater than 0.\n"
      "Enter quantity to buy: \xE2\x9D\x8C Quantity must be greater than 0.\n"
      "Enter quantity to buy: \xE2\x9D\x8C Not enough stock available! (Current: 5)\n" + PAUSE}},
    {"Cash", {}, CASHIER, {"1", "A1", "2", "2", "1,000", "-50", "50.0.0", " 5", ".", "3.99", "4."},
     {"Total: P4.00\n"
      "Enter cash amount: \xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
      "Enter cash amount: \xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
      "Enter cash amount: \xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
      "Enter cash amount: \xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
      "Enter cash amount: \xE2\x9D\x8C Not enough cash! You need at least P4.00.\n"
      "Enter cash amount: \xE2\x9D\x8C Not enough cash! You need at least P4.00.\n"
      "Enter cash amount: Receipt saved as receipt0001.txt\n"},
     "A1,Aspirin,2.00,3\n"},
    // The line already holds the whole stock: the cart never holds more than
    // the stock, so no line quantity can pass the int range.
    {"CartLineHoldsTheWholeStock", {{"products.txt", "Q1,Quinine,1.00,2147483647\n"}}, CASHIER,
     {"1", "Q1", "2147483647", "1", "Q1", "1"},
     {"Item: Quinine - P1.00 (Stock: 0)\nEnter quantity to buy: "
      "\xE2\x9D\x8C Not enough stock available! (Current: 0)\n"},
     "Q1,Quinine,1.00,2147483647\n"},
};

// Joins the process fixture with a Refusal parameter, so each table row runs as its own test.
class RefusalTest : public PosProcessTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, IsRefusedWithItsMessageAndChangesNothing)
{
    const Refusal& c = GetParam();
    // The outside tools are recorded rather than run, which lets the check below see whether a
    // barcode image was asked for.
    installRecordingTools();
    Files files = BASE_FILES;
    // Merges the case's files over the base files by name; a name with no base match is dropped.
    for (const auto& [name, content] : c.files) {
        for (auto& base : files) {
            if (base.first == name)
                base.second = content;
        }
    }
    for (const auto& [name, content] : files)
        writeWorkFile(name, content);

    // The login comes first, then the case's entries. An empty login (for the login refusals)
    // starts straight from the main menu.
    std::vector<std::string> input = c.login;
    input.insert(input.end(), c.input.begin(), c.input.end());
    // Leave whatever menu is open, then the program; extra lines are harmless
    // "invalid choice" answers.
    input.insert(input.end(), {"11", "3", "3", "3"});
    PosResult run = runPos(typed(input));
    EXPECT_EQ(run.status, 0);
    // Each expected piece must appear in order, with the pause text resolved when the test runs.
    EXPECT_TRUE(inOrder(run.out, withPause(c.expected)));
    // The program must reach its normal exit, so the refusal did not end the run early.
    EXPECT_TRUE(inOrder(run.out, {"Exiting program...\n"}));

    // Every store file must match what was written, except products.txt when the case names a
    // changed content.
    for (const auto& [name, content] : files) {
        if (name == "products.txt" && !c.productsAfter.empty())
            EXPECT_EQ(readWorkFile(name), c.productsAfter);
        else
            EXPECT_EQ(readWorkFile(name), content) << name;
    }
    // Waits briefly for a barcode tool record. There must be none, since no refused entry may
    // produce an image.
    EXPECT_TRUE(waitForRecords(tools::barcode, 1, std::chrono::milliseconds(50)).empty()) << "no barcode image is made";
}

// Test names come from Refusal::name, so each name must be unique and made only of letters, digits
// or underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Entries, RefusalTest, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

// Menu entries are whole non-negative decimal numbers and nothing else.
struct MenuEntry {
    const char* name;
    std::string entry;
    // True means the entry is taken as choice 1 and the admin login dialogue follows.
    bool valid; // chooses Admin Login
};

void PrintTo(const MenuEntry& c, std::ostream* os) { *os << c.name; }

// Only "01" is accepted: leading zeros are allowed, while blanks, signs, decimals, zero, non-ASCII
// bytes and numbers too large for the range are refused.
const MenuEntry MENU_ENTRIES[] = {
    {"Empty", "", false},
    {"LeadingBlank", " 1", false},
    {"TrailingBlank", "1 ", false},
    {"Sign", "+1", false},
    {"Decimal", "1.0", false},
    {"Zero", "0", false},
    {"NonAsciiDigit", "\xD9\xA1", false},
    {"Huge", "99999999999999999999", false},
    {"LeadingZero", "01", true},
};

class MenuEntryTest : public PosProcessTest, public ::testing::WithParamInterface<MenuEntry> {};

TEST_P(MenuEntryTest, IsJudgedStrictly)
{
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    // When the entry is valid, the next lines log in, log out (11) and exit (3). When it is
    // refused, the same lines are read as main menu choices: the username, password and "11" are
    // refused too, and "3" exits. So the run ends either way.
    PosResult run = runPos(typed({GetParam().entry, "orvapharmacy", "orva123", "11", "3"}));
    EXPECT_EQ(run.status, 0);
    if (GetParam().valid) {
        EXPECT_TRUE(inOrder(run.out, {"Choice: \n=== ADMIN LOGIN ===\n", "Login successful!\n"}));
    } else {
        EXPECT_TRUE(inOrder(run.out, {"Choice: Invalid choice! Please enter 1, 2, or 3 only.\n"}));
        // No later line may open the admin login, so a refused entry must not have been read as 1.
        EXPECT_EQ(countOf(run.out, "ADMIN LOGIN"), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(MainMenu, MenuEntryTest, ::testing::ValuesIn(MENU_ENTRIES),
                         [](const auto& info) { return std::string(info.param.name); });

// Input "3" with no store files written must print exactly this: the banner, the choices and the
// exit message, and nothing else.
TEST_F(PosProcessTest, MainMenuIsTheBannerInBlueAndThreeChoices)
{
    PosResult run = runPos(typed({"3"}));
    EXPECT_EQ(run.status, 0);
    // The escape sequence turns the picture blue; it is part of the exact output.
    EXPECT_EQ(run.out, "\n=== ORVA PHARMACY SYSTEM ===\n"
                       "\033[34m"
                       "=========================================================\n"
                       "=*****************                                       =\n"
                       "=        *  *   *        *           *          =       =\n"
                       "=       ***        *    *  *       *  *         +       =\n"
                       "=      * * *         * *     *   *     *        +       =\n"
                       "=     *  *  *         *       **        *       +       =\n"
                       "=    *   *   *         *                 * ++++++++++++ =\n"
                       "=   *  * * *  *        *                  *     +       =\n"
                       "=  *     *     *       *                   *    +       =\n"
                       "= *      *      *     *                     *   +       =\n"
                       "=*       *       * * *                       *  +       =\n"
                       "=========================================================\n"
                       "[1] Admin Login\n[2] Cashier Login\n[3] Exit\n"
                       "Choice: Exiting program...\n");
}

TEST_F(PosProcessTest, OverlongMenuLineIsJudgedInPiecesOf99Characters)
{
    // The line is 100 characters: 99 ones and then a 3. The first 99 characters are judged as one
    // refused choice. The remaining "3" is then judged on its own and exits, which gives exactly
    // one "Invalid choice!" before "Exiting program...".
    PosResult run = runPos(std::string(99, '1') + "3\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(countOf(run.out, "Invalid choice!"), 1u);
    EXPECT_TRUE(inOrder(run.out, {"Invalid choice! Please enter 1, 2, or 3 only.\n", "Exiting program...\n"}));
}

TEST_F(PosProcessTest, AdminLogoutReturnsToTheMainMenuWithoutPausing)
{
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", "11", "3"}));
    EXPECT_EQ(run.status, 0);
    // "Choice: " is followed directly by the main banner, so logging out (11) prints no pause text
    // in between.
    EXPECT_TRUE(inOrder(run.out, {"[11] Logout\nChoice: \n=== ORVA PHARMACY SYSTEM ===\n\033[34m"}));
}

} // namespace
