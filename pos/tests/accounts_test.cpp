/*
 * Tests admin and cashier accounts: adding and deleting with their refusals, listing, logins, the
 * login log and the log viewer. Each test feeds typed input, runs one account function while
 * capturing its console output, then checks the text, the table counts, any input left unread and
 * the saved files. Looped cases call resetStore first, so no case sees an earlier case's records.
 */
#include "pos_fixture.h"

#include "shop/accounts.h"

namespace {

class AccountsTest : public PosTest {};

// A comma in either field is refused before anything is stored, so the count stays 1; the valid
// case adds a second admin with the master flag 0.
TEST_F(AccountsTest, AdminFieldsWithCommasAreRefused)
{
    const struct {
        const char* input;
        const char* message;
        int admins;
    } cases[] = {
        {"bad,name pw\n", "\xE2\x9D\x8C Invalid username! Commas are not allowed.\n", 1},
        {"good pw,x\n", "\xE2\x9D\x8C Invalid password! Commas are not allowed.\n", 1},
        {"good pw\n", "Admin added successfully!\n", 2},
    };
    for (const auto& c : cases) {
        resetStore();
        storeAdmin(Admin{"orvapharmacy", "orva123", 1});
        saveAdmins();
        feed(c.input);
        std::string out = run([] { addAdmin(); });
        EXPECT_EQ(out, std::string("Enter new admin username: Enter password: ") + c.message);
        EXPECT_EQ(adminCount, c.admins);
        EXPECT_EQ(pendingInput(), "");
    }
    // The file holds the last case's store: the saved master and the added admin.
    EXPECT_EQ(readFile("admins.txt"), "orvapharmacy,orva123,1\ngood,pw,0\n");
}

TEST_F(AccountsTest, CashierNameWithCommaIsRefusedBeforeThePassword)
{
    feed("a,b secret\n");
    EXPECT_EQ(run([] { addCashier(); }), "\nEnter cashier username (max 19 chars): "
                                          "\xE2\x9D\x8C Invalid username! Commas are not allowed.\n");
    EXPECT_EQ(cashierCount, 0);
    // The name is refused before the password is read, so the second word stays unread.
    EXPECT_EQ(pendingInput(), "secret\n");
}

TEST_F(AccountsTest, CashierPasswordWithCommaIsKeptThroughSaveAndLoad)
{
    feed("ana pw,1\n");
    EXPECT_EQ(run([] { addCashier(); }), "\nEnter cashier username (max 19 chars): "
                                          "Enter cashier password (max 19 chars): Cashier 'ana' added successfully!\n");
    // A cashier password runs to the line end, so "ana,pw,1" loads back as name "ana" and password
    // "pw,1".
    EXPECT_EQ(readFile("cashiers.txt"), "ana,pw,1\n");
    resetStore();
    loadCashiers();
    ASSERT_EQ(cashierCount, 1);
    EXPECT_STREQ(cashiers[0].password, "pw,1");
    feed("ana pw,1\n");
    EXPECT_EQ(run([] { EXPECT_EQ(cashierLogin(), 1); }).find("Welcome, ana!\n") != std::string::npos, true);
}

TEST_F(AccountsTest, OverlongCashierNameSpillsIntoThePassword)
{
    // Twenty-six letters with a 19-character name: the name takes the first 19 and the remaining 7
    // become the password.
    feed("abcdefghijklmnopqrstuvwxyz\n");
    run([] { addCashier(); });
    ASSERT_EQ(cashierCount, 1);
    EXPECT_STREQ(cashiers[0].username, "abcdefghijklmnopqrs");
    EXPECT_STREQ(cashiers[0].password, "tuvwxyz");
}

TEST_F(AccountsTest, DeleteCashierByNumber)
{
    const struct {
        const char* input;
        const char* message;
        int left;
        const char* pending;
    } cases[] = {
        {"abc\n", "\xE2\x9D\x8C Invalid input! No cashier deleted.\n", 2, "bc\n"},
        {"0\n", "Invalid selection!\n", 2, ""},
        {"3\n", "Invalid selection!\n", 2, ""},
        {"-1\n", "Invalid selection!\n", 2, ""},
        {"1\n", "Cashier deleted successfully!\n", 1, ""},
    };
    for (const auto& c : cases) {
        resetStore();
        storeCashier(Cashier{"ana", "pw"});
        storeCashier(Cashier{"bob", "pw"});
        feed(c.input);
        std::string out = run([] { deleteCashier(); });
        EXPECT_EQ(out, std::string("\n=== REGISTERED CASHIERS ===\n1. ana\n2. bob\n"
                                   "Enter cashier number to delete: ") +
                           c.message)
            << c.input;
        EXPECT_EQ(cashierCount, c.left) << c.input;
        EXPECT_EQ(pendingInput(), c.pending) << c.input;
    }
    // The last case deleted the first cashier, so the second moved to index 0 and is all the file
    // holds.
    EXPECT_STREQ(cashiers[0].username, "bob");
    EXPECT_EQ(readFile("cashiers.txt"), "bob,pw\n");
}

TEST_F(AccountsTest, TableLimitsRefuseWithoutReading)
{
    // With both tables full, each add refuses before prompting, so the fed line stays unread.
    for (int i = 0; i < MAX_CASHIERS; ++i)
        storeCashier(Cashier{"c", "p"});
    for (int i = 0; i < MAX_ADMINS; ++i)
        storeAdmin(Admin{"a", "p", 0});
    feed("x y\n");
    EXPECT_EQ(run([] { addCashier(); }), "Cannot add more cashiers!\n");
    EXPECT_EQ(run([] { addAdmin(); }), "Maximum admin limit reached!\n");
    EXPECT_EQ(pendingInput(), "x y\n");
}

TEST_F(AccountsTest, AdminListAndDeletion)
{
    // Duplicate names are allowed; only the master is marked, and deleting "ann" removes the first
    // match, leaving the one with "other".
    storeAdmin(Admin{"orvapharmacy", "orva123", 1});
    storeAdmin(Admin{"ann", "pw", 0});
    storeAdmin(Admin{"ann", "other", 0});
    EXPECT_EQ(run([] { viewAdmins(); }), "\n=== ADMIN LIST ===\n1. orvapharmacy (MASTER)\n2. ann \n3. ann \n");
    feed("orvapharmacy\nann\nzed\n");
    EXPECT_EQ(run([] { deleteAdmin(); }), "Enter admin username to delete: Cannot delete master admin!\n");
    EXPECT_EQ(run([] { deleteAdmin(); }), "Enter admin username to delete: Admin deleted successfully!\n");
    EXPECT_EQ(run([] { deleteAdmin(); }), "Enter admin username to delete: Admin not found!\n");
    EXPECT_EQ(readFile("admins.txt"), "orvapharmacy,orva123,1\nann,other,0\n");
}

TEST_F(AccountsTest, LoginsMatchNameAndPasswordTogether)
{
    // Name and password match as a pair: the second "ann" logs in with "two" though the first has
    // another password.
    storeAdmin(Admin{"ann", "one", 0});
    storeAdmin(Admin{"ann", "two", 0});
    feed("ann two\nann three\n");
    EXPECT_EQ(run([] { EXPECT_EQ(adminLogin(), 1); }),
              "\n=== ADMIN LOGIN ===\nUsername: Password: Login successful!\n" + pauseShown());
    const auto start = std::chrono::steady_clock::now();
    std::string failed = run([] { EXPECT_EQ(adminLogin(), 0); });
    EXPECT_NE(failed.find("Invalid credentials!\n"), std::string::npos);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
        << "a wrong password is answered after a second, so that passwords cannot be tried by the thousand";
}

TEST_F(AccountsTest, LoginAndLogoutAreLogged)
{
    storeCashier(Cashier{"ana", "pw"});
    feed("ana wrong\nana pw\n");
    // A failed login writes no log line, so the file does not exist yet.
    run([] { cashierLogin(); });
    EXPECT_FALSE(std::filesystem::exists("cashier_logs.txt"));
    run([] { cashierLogin(); });
    EXPECT_EQ(cashierLoggedIn, 1);
    EXPECT_STREQ(currentCashier, "ana");
    std::string out = run([] { cashierLogout(); });
    EXPECT_EQ(out.rfind("Cashier ana has logged out.\n", 0), 0u) << out;
    EXPECT_EQ(cashierLoggedIn, 0);
    EXPECT_STREQ(currentCashier, "Unknown");
    std::string log = readFile("cashier_logs.txt");
    // Each line has a fixed-width time; the OUT line is one character longer than the IN line,
    // hence the + 1.
    ASSERT_EQ(log.size(), 2 * std::string("ana - Logged IN at 00:00:00 00/00/0000\n").size() + 1);
    EXPECT_EQ(log.rfind("ana - Logged IN at ", 0), 0u);
    EXPECT_NE(log.find("\nana - Logged OUT at "), std::string::npos);
    EXPECT_EQ(run([] { viewCashierLogs(); }), "\n=== CASHIER ACTIVITY LOGS ===\n" + log);
}

TEST(LogLine, DayMonthYearAnd24HourClock)
{
    std::tm when{};
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    when.tm_mday = 6;
    // tm_mon counts from 0 and tm_year from 1900; the expected line shows both converted.
    when.tm_mon = 11;
    when.tm_year = 126;
    char line[160];
    formatLogLine(line, sizeof line, "ana", "Logged IN", when);
    EXPECT_STREQ(line, "ana - Logged IN at 14:05:09 06/12/2026\n");
}

TEST_F(AccountsTest, LongLogLinesAreShownInPieces)
{
    // A 250-character line is shown as 199 then 51 characters, and the CR before its line feed is
    // not shown.
    writeFile("cashier_logs.txt", std::string(250, 'x') + "\r\nend\n");
    EXPECT_EQ(run([] { viewCashierLogs(); }),
              "\n=== CASHIER ACTIVITY LOGS ===\n" + std::string(199, 'x') + "\n" + std::string(51, 'x') + "\nend\n");
    std::filesystem::remove("cashier_logs.txt");
    // A missing log file shows its own message rather than an empty list.
    EXPECT_EQ(run([] { viewCashierLogs(); }), "No logs found!\n");
}

} // namespace
