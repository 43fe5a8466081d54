/*
 * Tests of the store's text files: how products, cashiers and admins are loaded from them, saved
 * back to them and locked. Each load either fills the global tables (products, cashiers, admins
 * and their counts) or is refused with a message that names the file and line. Most tests write a
 * file, call a load or save, and compare the captured output, the tables and the file's bytes.
 * Table-driven tests call resetStore between cases so that one case's table does not carry into
 * the next. Parts that rely on POSIX modes, links or resource limits are guarded by _WIN32.
 */
#include "pos_fixture.h"

#include "outside/mail_config.h"
#include "shop/accounts.h"
#include "store/text/journal.h"
#include "store/text/store_lines.h"

#include <csignal>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

using namespace std::string_literals;

// One product-file case: error is null when the file must load, or else the text that follows
// REFUSED at the start of the output.
struct ProductFileCase {
    const char* label;
    std::string content;
    std::vector<std::string> barcodes; // of the records loaded, in order
    const char* error;                 // the start of the message when the file is refused
};

class StoreTest : public PosTest {};

// The start of every refusal of products.txt, before the line number.
const char* const REFUSED = "\xE2\x9D\x8C Cannot read products.txt line ";

TEST_F(StoreTest, ProductFileIsReadWholeOrRefusedAtItsFirstBadLine)
{
    // 50 characters is one more than the case label allows, so that line must be refused.
    const std::string longBarcode(50, 'B');
    const std::vector<ProductFileCase> cases = {
        {"one record", "A123,Paracetamol 500mg,5.50,120\n", {"A123"}, nullptr},
        {"blank lines and leading blanks between records", "A,n,1.00,1\n\n\n   B,m,2.00,2\n", {"A", "B"}, nullptr},
        {"whitespace at the very start joins the first field", "  A,n,1.00,1\n", {"  A"}, nullptr},
        {"CR LF line ends", "A,n,1.00,1\r\nB,m,2.00,2\r\n", {"A", "B"}, nullptr},
        {"numbers after blanks", "A,n, 1.5, 7\nB,m,2,2 \n", {"A", "B"}, nullptr},
        {"no line end after the last record", "A,n,1.00,1", {"A"}, nullptr},
        {"empty file", "", {}, nullptr},
        {"empty name", "A,n,1.00,1\nB,,2.00,2\nC,o,3.00,3\n", {}, "2 "},
        {"comma at line start", ",n,1.00,1\n", {}, "1 "},
        {"barcode longer than 49", longBarcode + ",n,1.00,1\n", {}, "1 "},
        {"name longer than 29", "A," + std::string(30, 'n') + ",1.00,1\n", {}, "1 "},
        {"missing stock", "A,n,1.00\nB,m,2.00,2\n", {}, "1 "},
        {"a price that is no amount", "A,n,1.00,1\n\nB,n,nan,1\n", {}, "3 "},
        {"a price beyond the limit", "A,n,10000000.00,1\n", {}, "1 "},
        {"a stock beyond the int range", "A,n,1.00,2147483648\n", {}, "1 "},
        {"more after the stock", "A,n,1.00,1 2\n", {}, "1 "},
        {"a NUL byte", std::string("A,n\0x,1.00,1\n", 13), {}, "1 "},
        {"a NUL byte inside the price", "A1,Aspirin,5.50\0009999,7\n"s, {}, "1 "},
        {"a NUL byte inside the stock", "A1,Aspirin,5.50,7\0009\n"s, {}, "1 "},
        {"a UTF-8 byte-order mark first", "\xEF\xBB\xBF" "A1,n,1.00,1\n", {"A1"}, nullptr},
    };
    for (const ProductFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        resetStore();
        writeFile("products.txt", c.content);
        bool loaded = true;
        std::string out = run([&] { loaded = loadProducts(); });
        // Checked for loaded and refused files alike.
        EXPECT_EQ(readBytes("products.txt"), c.content) << "a load never writes";
        if (c.error) {
            EXPECT_FALSE(loaded);
            // rfind at position 0 tests whether out starts with the text.
            EXPECT_EQ(out.rfind(std::string(REFUSED) + c.error, 0), 0u) << out;
            // The table is empty because resetStore emptied it first;
            // ARefusedFileLeavesTheTableAsItWas shows that a refusal keeps a table that was
            // already loaded.
            EXPECT_EQ(productCount, 0);
            continue;
        }
        EXPECT_TRUE(loaded) << out;
        EXPECT_EQ(out, "");
        ASSERT_EQ(productCount, static_cast<int>(c.barcodes.size()));
        for (int i = 0; i < productCount; ++i)
            EXPECT_EQ(products[i].barcode, c.barcodes[i]);
    }
}

TEST_F(StoreTest, ARefusedFileLeavesTheTableAsItWas)
{
    writeFile("products.txt", "A,n,1.00,1\n");
    ASSERT_TRUE(loadProducts());
    writeFile("products.txt", "A,n,1.00,1\nbroken\n");
    std::string out = run([] { EXPECT_FALSE(loadProducts()); });
    EXPECT_EQ(out, "\xE2\x9D\x8C Cannot read products.txt line 2 is not a record of the form barcode,name,price,stock. "
                   "The file was left as it is; mend or move it and try again.\n");
    // The one record from the first, good load is still in the table after the refused reload.
    ASSERT_EQ(productCount, 1);
    EXPECT_STREQ(products[0].barcode, "A");
}

TEST_F(StoreTest, AFileThatExistsButCannotBeOpenedIsNoEmptyFile)
{
    // A folder in the file's place fails to read as surely as a file without
    // read permission (which root, running these tests, could still read).
    std::filesystem::create_directory("admins.txt");
    std::string out = run([] { EXPECT_FALSE(loadAdmins()); });
    EXPECT_EQ(out.rfind("\xE2\x9D\x8C Cannot read admins.txt: ", 0), 0u) << out;
    // Only a missing admins.txt yields a default admin (see
    // MissingAdminFileGivesTheMasterAdminInAPrivateFile).
    EXPECT_EQ(adminCount, 0) << "no default master admin for a file that is there";
    EXPECT_TRUE(std::filesystem::is_directory("admins.txt"));
}

TEST_F(StoreTest, ProductFieldsKeepBlanksAndThePriceIsRoundedOnce)
{
    // The name keeps its blanks and the stock may be negative. The price 2.345 is rounded to 235
    // centavos when read, and the save writes 2.35 from those centavos.
    writeFile("products.txt", "A1, two  words ,2.345,-4\n");
    ASSERT_TRUE(loadProducts());
    ASSERT_EQ(productCount, 1);
    EXPECT_STREQ(products[0].name, " two  words ");
    EXPECT_EQ(products[0].price, 235);
    EXPECT_EQ(products[0].stock, -4);
    saveProducts();
    EXPECT_EQ(readFile("products.txt"), "A1, two  words ,2.35,-4\n");
}

// For each table, exactly capacity records must load, and one more must be refused at line
// capacity + 1 instead of being dropped.
TEST_F(StoreTest, RecordsBeyondATableCapacityAreRefusedNotDropped)
{
    const struct {
        const char* file;
        int capacity;
        bool (*load)();
        std::string (*line)(int);
    } tables[] = {
        {"products.txt", MAX_PRODUCTS, loadProducts, [](int i) { return "P" + std::to_string(i) + ",n,1.00,1\n"; }},
        {"cashiers.txt", MAX_CASHIERS, loadCashiers, [](int i) { return "c" + std::to_string(i) + ",pw\n"; }},
        {"admins.txt", MAX_ADMINS, [] { return loadAdmins(); }, [](int i) { return "a" + std::to_string(i) + ",pw,0\n"; }},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.file);
        std::string lines;
        for (int i = 0; i < t.capacity; ++i)
            lines += t.line(i);
        writeFile(t.file, lines);
        EXPECT_TRUE(t.load());
        writeFile(t.file, lines + t.line(t.capacity));
        std::string out = run([&] { EXPECT_FALSE(t.load()); });
        EXPECT_NE(out.find(std::string(t.file) + " line " + std::to_string(t.capacity + 1) + ": more than"),
                  std::string::npos)
            << out;
    }
}

TEST_F(StoreTest, CashierPasswordMayHoldCommasAndCrLfFilesLogIn)
{
    // The password is everything after the first comma, and the CR of a CR LF line end is not part
    // of it; the save below writes plain LF ends.
    writeFile("cashiers.txt", "ana,pw,1\r\nbob,a,b,c\r\n");
    ASSERT_TRUE(loadCashiers());
    ASSERT_EQ(cashierCount, 2);
    EXPECT_STREQ(cashiers[0].password, "pw,1");
    EXPECT_STREQ(cashiers[1].password, "a,b,c");
    saveCashiers();
    EXPECT_EQ(readFile("cashiers.txt"), "ana,pw,1\nbob,a,b,c\n");
    resetStore();
    ASSERT_TRUE(loadCashiers());
    ASSERT_EQ(cashierCount, 2);
    EXPECT_STREQ(cashiers[1].password, "a,b,c");
}

// Files saved by an editor that starts them with a byte-order mark.
TEST_F(StoreTest, AByteOrderMarkIsReadAsNothing)
{
    writeFile("admins.txt", "\xEF\xBB\xBForvapharmacy,orva123,1\n");
    writeFile("cashiers.txt", "\xEF\xBB\xBF" "ana,secret\n");
    // The fed input is the admin's username and password, read by adminLogin from the admins.txt
    // that starts with the mark.
    feed("orvapharmacy\norva123\n");
    EXPECT_NE(run([] { adminLogin(); }).find("Login successful!"), std::string::npos);
    ASSERT_TRUE(loadCashiers());
    ASSERT_EQ(cashierCount, 1);
    EXPECT_STREQ(cashiers[0].username, "ana");

    writeFile("mail.conf", "\xEF\xBB\xBF" "api_key=k1\n");
#ifndef _WIN32
    chmod("mail.conf", 0600); // an api_key others can read is refused
#endif
    const MailConfig mail = readMailConfig();
    EXPECT_EQ(mail.settings.apiKey, "k1");
    EXPECT_TRUE(mail.notes.empty());
    EXPECT_TRUE(mail.refusals.empty());

    // The journal: read intact, and the next sale's line follows the first.
    Product& p = addProduct("P1", "Tea", 100, 10);
    putInCart(p, 1);
    ASSERT_EQ(recordSale(computeTotals(), 100, 0).receipt, 1);
    // Puts a byte-order mark before the first journal line. The next sale must still find receipt
    // 1 and take 2, and readJournal must read both lines with no broken line.
    writeFile(JOURNAL_FILE, "\xEF\xBB\xBF" + readBytes(JOURNAL_FILE));
    ASSERT_EQ(recordSale(computeTotals(), 100, 0).receipt, 2);
    const JournalRead read = readJournal(readBytes(JOURNAL_FILE));
    EXPECT_EQ(read.brokenLine, 0) << read.why;
    EXPECT_EQ(read.sales.size(), 2u);
}

// A lock that cannot be taken stops the change; nothing goes on unlocked.
TEST_F(StoreTest, AStoreLockThatCannotBeTakenChangesNothing)
{
    // why is null when only the common parts of the message are checked.
    const struct {
        const char* label;
        std::function<void()> plant;
        const char* why;
    } cases[] = {
#ifndef _WIN32
        {"a symbolic link", [this] { std::filesystem::create_symlink(folder_ + "/elsewhere", "pos.lock"); },
         "it is a symbolic link"},
#endif
        {"a folder", [] { std::filesystem::create_directory("pos.lock"); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the previous case planted, so each case starts without a lock file.
        std::filesystem::remove_all("pos.lock");
        resetStore();
        writeFile("products.txt", "A1,Aspirin,2.00,5\n");
        c.plant();
        bool opened = true;
        const std::string out = run([&] { opened = openStore(); });
        EXPECT_FALSE(opened);
        EXPECT_EQ(out.rfind("\xE2\x9D\x8C Cannot lock the store folder: pos.lock: ", 0), 0u) << out;
        if (c.why) {
            EXPECT_NE(out.find(c.why), std::string::npos) << out;
        }
        EXPECT_NE(out.find(". Nothing was changed.\n"), std::string::npos) << out;
        EXPECT_EQ(productCount, 0);

        // The table is changed in memory after the failed open. No reload or save may run without
        // the lock, so the file below keeps its old record.
        products[productCount++] = Product{"B2", "Bandage", 350, 1};
        run([] {
            StoreLock lock;
            EXPECT_FALSE(lock.held());
            EXPECT_FALSE(reloadStore());
            EXPECT_FALSE(saveProducts());
        });
        EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,5\n");
        // The symbolic link's target was never created through the link.
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/elsewhere"));
    }
    std::filesystem::remove_all("pos.lock");
}

TEST_F(StoreTest, MissingAdminFileGivesTheMasterAdminInAPrivateFile)
{
    // With no admins.txt, one master admin is made and written to a file only its owner may read
    // and write.
    ASSERT_TRUE(loadAdmins());
    ASSERT_EQ(adminCount, 1);
    EXPECT_STREQ(admins[0].username, "orvapharmacy");
    EXPECT_EQ(std::strlen(admins[0].password), 7u);
    EXPECT_EQ(admins[0].isMaster, 1);
    EXPECT_EQ(readFile("admins.txt"), "orvapharmacy,orva123,1\n");
#ifndef _WIN32 // POSIX mode bits; on Windows the folder's access list decides
    EXPECT_EQ(std::filesystem::status("admins.txt").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

// An empty file is not a missing file: it loads with no admins and gets no default one.
TEST_F(StoreTest, EmptyAdminFileGivesNoAdmins)
{
    writeFile("admins.txt", "");
    EXPECT_TRUE(loadAdmins());
    EXPECT_EQ(adminCount, 0);
    EXPECT_EQ(readFile("admins.txt"), "");
}

TEST_F(StoreTest, MissingFilesLeaveTablesEmptyAndCreateNothing)
{
    EXPECT_TRUE(loadProducts());
    EXPECT_TRUE(loadCashiers());
    EXPECT_EQ(productCount, 0);
    EXPECT_EQ(cashierCount, 0);
    EXPECT_FALSE(std::filesystem::exists("products.txt"));
    EXPECT_FALSE(std::filesystem::exists("cashiers.txt"));
}

TEST_F(StoreTest, SavesWriteTheRecordFormatsAndLeaveNoTemporaryFile)
{
    addProduct("A123", "Paracetamol 500mg", 550, 120);
    cashiers[cashierCount++] = Cashier{"ana", "secret"};
    admins[adminCount++] = Admin{"boss", "pw", 1};
    admins[adminCount++] = Admin{"clerk", "pw2", 0};
    saveProducts();
    saveCashiers();
    saveAdmins();
    EXPECT_EQ(readFile("products.txt"), "A123,Paracetamol 500mg,5.50,120\n");
    EXPECT_EQ(readFile("cashiers.txt"), "ana,secret\n");
    EXPECT_EQ(readFile("admins.txt"), "boss,pw,1\nclerk,pw2,0\n");
    // Each save writes to a temporary file first; none of those may be left behind.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
#ifndef _WIN32 // POSIX mode bits; on Windows the folder's access list decides
    // Files holding passwords are the owner's alone; the others follow the umask.
    const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    EXPECT_EQ(std::filesystem::status("cashiers.txt").permissions(), ownerOnly);
    EXPECT_EQ(std::filesystem::status("admins.txt").permissions(), ownerOnly);
    // umask can only be read by setting it, so it is set to 0 and then put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // Products need no privacy: with a mask of 022 the file gets 0666 & ~022 = 0644.
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status("products.txt").permissions()), 0666 & ~mask);
#endif
}

#ifndef _WIN32
// Writes beyond `bytes` fail in this process while it lives (POSIX's file size limit).
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one. SIGXFSZ is ignored so that a write past
    // the limit fails with an error instead of ending the test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the limit, and then the signal handler that was in place before.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(StoreTest, FailedSavesKeepTheOldFilesAndSaySo)
{
    writeFile("products.txt", "OLD,kept,1.00,1\n");
    writeFile("cashiers.txt", "old,pw\n");
    writeFile("admins.txt", "boss,pw,1\n");
    // Longer than each text field: snprintf cuts it to the field's size, which still makes each
    // first record a line longer than the 12-byte limit.
    const std::string longText(40, 'x');
    products[productCount++] = Product{"NEW", "lost", 200, 2};
    std::snprintf(products[0].name, sizeof products[0].name, "%s", longText.c_str());
    cashiers[cashierCount++] = Cashier{"new", "pw"};
    std::snprintf(cashiers[0].username, sizeof cashiers[0].username, "%s", longText.c_str());
    admins[adminCount++] = Admin{"new", "pw", 0};
    std::snprintf(admins[0].username, sizeof admins[0].username, "%s", longText.c_str());
    {
        // Captured output would go to a file too: the messages are checked end to end.
        FileSizeLimit limit(12);
        // The limit is in force only inside this block; its destructor restores it before the
        // files are read below.
        EXPECT_FALSE(saveProducts());
        EXPECT_FALSE(saveCashiers());
        EXPECT_FALSE(saveAdmins());
    }
    // Every failed save leaves the old file in place, byte for byte.
    EXPECT_EQ(readFile("products.txt"), "OLD,kept,1.00,1\n");
    EXPECT_EQ(readFile("cashiers.txt"), "old,pw\n");
    EXPECT_EQ(readFile("admins.txt"), "boss,pw,1\n");
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}
#endif

TEST_F(StoreTest, ASaveNeverWritesThroughAPlantedLink)
{
#ifdef _WIN32
    GTEST_SKIP() << "making a symbolic link needs a privilege on Windows";
#endif
    writeFile("victim.txt", "precious\n");
    // Plants a link at the name a products save would use for its temporary file; addProduct
    // saves, as products.txt shows below.
    std::filesystem::create_symlink(folder_ + "/victim.txt", "products.txt.tmp");
    addProduct("A", "n", 100, 1);
    EXPECT_EQ(readFile("victim.txt"), "precious\n");
    EXPECT_EQ(readFile("products.txt"), "A,n,1.00,1\n");
}

TEST_F(StoreTest, SaveKeepsTheFilePermissions)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX mode bits; on Windows the folder's access list decides";
#endif
    writeFile("products.txt", "A,n,1.00,1\n");
    // Mode 0600, narrower than the umask would give; the save that addProduct makes must keep it.
    std::filesystem::permissions("products.txt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    addProduct("B", "m", 100, 1);
    EXPECT_EQ(std::filesystem::status("products.txt").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Every record a line can hold comes back the same after it is written.
TEST(StoreLines, WrittenRecordsReadBackTheSame)
{
    // The price and stock are extremes. The stock is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit in an int before it is negated.
    Product product{"B-1", " spaced  name ", -999999999, -2147483647 - 1};
    Product readBack{};
    // Drops the line end that productLine adds, since parseProductLine is given a line without
    // one.
    ASSERT_TRUE(parseProductLine(productLine(product).substr(0, productLine(product).size() - 1), readBack));
    EXPECT_STREQ(readBack.name, product.name);
    EXPECT_EQ(readBack.price, product.price);
    EXPECT_EQ(readBack.stock, product.stock);
    Cashier cashier{"ana", "a,b, c"};
    Cashier cashierBack{};
    // A password holding commas and a blank after a comma is read back whole and written out as
    // the same line.
    ASSERT_TRUE(parseCashierLine("ana,a,b, c", cashierBack));
    EXPECT_EQ(cashierLine(cashierBack), cashierLine(cashier));
}

} // namespace
