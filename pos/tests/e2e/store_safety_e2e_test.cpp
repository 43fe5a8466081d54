// What keeps the store files whole: fields that survive a restart, the end of
// input at any prompt, the table limits, and saves that fail.
#include "pos_process.h"

#include <filesystem>

namespace {

const std::string ADMINS = "orvapharmacy,orva123,1\n";
const std::string CASHIERS = "ana,secret\n";
const std::string PRODUCTS = "A1,Aspirin,2.00,5\n";

class StoreSafetyTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        writeWorkFile("admins.txt", ADMINS);
        writeWorkFile("cashiers.txt", CASHIERS);
        writeWorkFile("products.txt", PRODUCTS);
    }

    std::vector<std::string> workFileNames() const
    {
        std::vector<std::string> names;
        for (const auto& [name, content] : workSnapshot())
            names.push_back(name);
        return names;
    }
};

std::string productLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "P" + std::to_string(i) + ",Item " + std::to_string(i) + ",1.00,10\n";
    return text;
}

TEST_F(StoreSafetyTest, CashierPasswordWithCommaSurvivesSaveAndLoad)
{
    PosResult add = runPos(typed({"1", "orvapharmacy", "orva123", "7", "cy", "pa,ss", "11", "3"}));
    EXPECT_TRUE(inOrder(add.out, {"Cashier 'cy' added successfully!\n"}));
    EXPECT_EQ(readWorkFile("cashiers.txt"), CASHIERS + "cy,pa,ss\n");

    // Loaded again, saved again by the next change, and still the password.
    PosResult next = runPos(typed({"2", "cy", "pa,ss", "3", //
                                   "1", "orvapharmacy", "orva123", "7", "dee", "x", "11", "3"}));
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(inOrder(next.out, {"Welcome, cy!\n", "Cashier 'dee' added successfully!\n"}));
    EXPECT_EQ(readWorkFile("cashiers.txt"), CASHIERS + "cy,pa,ss\ndee,x\n");
}

// The input ends while a prompt waits: one notice, status 0, and the
// dialogue that was cut off leaves every store file as it was.
struct CutOff {
    const char* name;
    std::vector<std::string> lines;
    std::string productsAfter = {}; // empty: unchanged
};

void PrintTo(const CutOff& c, std::ostream* os) { *os << c.name; }

const CutOff CUT_OFFS[] = {
    {"MainMenu", {}},
    {"AdminUsername", {"1"}},
    {"AdminPassword", {"1", "orvapharmacy"}},
    {"AdminMenu", {"1", "orvapharmacy", "orva123"}},
    {"ProductBarcode", {"1", "orvapharmacy", "orva123", "1"}},
    {"ProductName", {"1", "orvapharmacy", "orva123", "1", "N1"}},
    {"ProductPrice", {"1", "orvapharmacy", "orva123", "1", "N1", "Nose Drops"}},
    {"ProductStock", {"1", "orvapharmacy", "orva123", "1", "N1", "Nose Drops", "3.50"}},
    {"StockForExistingProduct", {"1", "orvapharmacy", "orva123", "1", "A1", "Aspirin", "2"}},
    {"ProductToDelete", {"1", "orvapharmacy", "orva123", "2"}},
    {"NewAdminPassword", {"1", "orvapharmacy", "orva123", "4", "bob"}},
    {"AdminToDelete", {"1", "orvapharmacy", "orva123", "5"}},
    {"NewCashierPassword", {"1", "orvapharmacy", "orva123", "7", "cy"}},
    {"CashierNumber", {"1", "orvapharmacy", "orva123", "9"}},
    {"CashierPassword", {"2", "ana"}},
    {"CashierMenu", {"2", "ana", "secret"}},
    {"Barcode", {"2", "ana", "secret", "1"}},
    {"Quantity", {"2", "ana", "secret", "1", "A1"}},
    {"QuantityAfterRefusal", {"2", "ana", "secret", "1", "A1", "x"}},
    // Nothing is taken for a cart that was never paid.
    {"Cash", {"2", "ana", "secret", "1", "A1", "2", "2"}},
};

class CutOffTest : public StoreSafetyTest, public ::testing::WithParamInterface<CutOff> {};

TEST_P(CutOffTest, EndsTheProgramAndChangesNothing)
{
    const CutOff& c = GetParam();
    PosResult run = runPos(typed(c.lines));
    EXPECT_EQ(run.status, 0);
    const std::string& out = run.out;
    ASSERT_GE(out.size(), texts::endOfInput.size());
    EXPECT_EQ(out.substr(out.size() - texts::endOfInput.size()), texts::endOfInput) << out;
    EXPECT_EQ(countOf(out, "End of input"), 1u);
    EXPECT_EQ(readWorkFile("admins.txt"), ADMINS);
    EXPECT_EQ(readWorkFile("cashiers.txt"), CASHIERS);
    EXPECT_EQ(readWorkFile("products.txt"), c.productsAfter.empty() ? PRODUCTS : c.productsAfter);
    for (const std::string& name : workFileNames())
        EXPECT_EQ(name.rfind("receipt", 0), std::string::npos) << name;
    EXPECT_TRUE(waitForRecords(tools::barcode, 1, std::chrono::milliseconds(50)).empty());
}

INSTANTIATE_TEST_SUITE_P(AtPrompt, CutOffTest, ::testing::ValuesIn(CUT_OFFS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreSafetyTest, HundredAndFirstProductIsRefusedAndStockStillAdds)
{
    const std::string full = productLines(100);
    writeWorkFile("products.txt", full);
    PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", //
                                  "1", "NEW",                     // refused at once: the next line is a choice
                                  "1", "P100", "Other", "9", "5", //
                                  "11", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"Enter barcode: \xE2\x9D\x8C Cannot add more products! (Maximum 100)\n" +
                                      texts::pauseShown() + "\n=== ADMIN MENU ===",
                                  "Existing product found! Stock updated.\n"}));
    EXPECT_EQ(readWorkFile("products.txt"), productLines(99) + "P100,Item 100,1.00,15\n");
    EXPECT_TRUE(waitForRecords(tools::barcode, 1, std::chrono::milliseconds(50)).empty());
}

// Input that ends in the middle of a word changes nothing.
TEST_F(StoreSafetyTest, AWordCutOffByTheEndOfInputIsNotTaken)
{
    PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", "4", "adm2"}) + "p");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"Enter password: " + texts::endOfInput}));
    EXPECT_EQ(readWorkFile("admins.txt"), ADMINS);
}

// A store file that cannot be read stops the program at once, with the
// file and line named, and nothing is written over it.
TEST_F(StoreSafetyTest, AStoreFileThatCannotBeReadStopsTheStartAndStaysUntouched)
{
    const struct {
        const char* label;
        const char* file;
        std::string content;
        std::string message;
    } cases[] = {
        {"101 products", "products.txt", productLines(101), "products.txt line 101: more than 100 products"},
        {"a malformed product line", "products.txt", "A1,Aspirin,2.00,5\nB1,Broken\nC1,Kept,1.00,1\n",
         "products.txt line 2 is not a record of the form barcode,name,price,stock"},
        {"a price that is no amount", "products.txt", "A1,Aspirin,nan,5\n",
         "products.txt line 1 is not a record"},
        {"an admin file that is a folder", "admins.txt", "", "admins.txt: " + folderOpenedAsFileError()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.content.empty()) {
            std::filesystem::remove(workFile(c.file));
            std::filesystem::create_directory(workFile(c.file));
        } else {
            writeWorkFile(c.file, c.content);
        }
        PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", "4", "x", "y", "11", "3"}));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("\xE2\x9D\x8C Cannot read " + c.message), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("ADMIN LOGIN"), std::string::npos) << "no menu after a refused store file";
        if (c.content.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(workFile(c.file)));
            std::filesystem::remove(workFile(c.file));
            writeWorkFile(c.file, ADMINS);
        } else {
            EXPECT_EQ(readWorkFile(c.file), c.content);
        }
        writeWorkFile("products.txt", PRODUCTS);
    }
    EXPECT_EQ(readWorkFile("admins.txt"), ADMINS);
}

// A store folder copied from Windows: CR LF line ends read as LF.
TEST_F(StoreSafetyTest, CrLfStoreFilesWork)
{
    writeWorkFile("cashiers.txt", "ana,secret\r\n");
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\r\n");
    writeWorkFile("products.txt", "A1,Aspirin,2.00,5\r\n");
    PosResult run = runPos(
        typed({"2", "ana", "secret", "1", "A1", "1", "2", "2", "3", "1", "orvapharmacy", "orva123", "11", "3"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"Welcome, ana!\n", "Item: Aspirin - P2.00 (Stock: 5)\n",
                                  "Receipt saved as receipt0001.txt\n", "Login successful!\n"}));
    EXPECT_EQ(readWorkFile("products.txt"), "A1,Aspirin,2.00,4\n");
}

#ifndef _WIN32
// A lock that cannot be taken never lets pos go on unlocked.
TEST_F(StoreSafetyTest, ALockFileThatIsASymbolicLinkStopsPosAtStart)
{
    std::filesystem::create_symlink(home() + "/elsewhere", workFile("pos.lock"));
    PosResult run = runPos(typed({"3"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\xE2\x9D\x8C Cannot lock the store folder: pos.lock: it is a symbolic link. Nothing was "
                           "changed.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("=== ORVA PHARMACY SYSTEM ==="), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home() + "/elsewhere"));
}
#endif

// Nothing may be written where the program saves; every save fails and
// says so for products, the old files stay whole, no temporary file stays.
TEST_F(StoreSafetyTest, FailedSavesKeepTheOldFiles)
{
    if (!canMakeFoldersReadOnly())
        GTEST_SKIP() << "no folder can be closed to the program here";
    PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", //
                                  "1", "N1", "Nose Drops", "3.50", "4", //
                                  "4", "bob", "pw", "7", "cy", "pw", "11", //
                                  "2", "ana", "secret", "1", "A1", "1", "2", "3", "3", "3"}),
                           RunOptions{.readOnlyFolders = true});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"Enter stock to add: Error saving product data!\n",
                                  "Enter password: Error saving admin data!\n",
                                  "Enter cashier password (max 19 chars): Error saving cashier data!\n",
                                  "Welcome, ana!\n",
                                  "Enter cash amount: Error creating receipt file!\n",
                                  "The open cart was dropped (1 line)",
                                  "Cashier ana has logged out.\n"}));
    EXPECT_EQ(readWorkFile("products.txt"), PRODUCTS);
    EXPECT_EQ(readWorkFile("admins.txt"), ADMINS);
    EXPECT_EQ(readWorkFile("cashiers.txt"), CASHIERS);
    EXPECT_EQ(workFileNames(), (std::vector<std::string>{"admins.txt", "cashiers.txt", "products.txt"}));
    EXPECT_TRUE(records(tools::print).empty());
    // a change that could not be saved is never announced as done
    EXPECT_EQ(countOf(run.out, "added successfully"), 0u);
    EXPECT_TRUE(records(tools::barcode).empty());

}

// A write that fails half-way (here: the file size limit) must not leave a
// shortened file behind.
TEST_F(StoreSafetyTest, WriteFailingHalfWayKeepsTheOldProductFile)
{
    if (!canLimitFileSize())
        GTEST_SKIP() << "no file size limit for one program here";
    const std::string products = productLines(3);
    writeWorkFile("products.txt", products);
    PosResult run = runPos(typed({"1", "orvapharmacy", "orva123", "1", "N1", "Nose Drops", "3.50", "4", "11", "3"}),
                           RunOptions{.fileSizeLimit = products.size() + 8});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {"Enter stock to add: Error saving product data!\n"}));
    EXPECT_EQ(countOf(run.out, "New product added"), 0u);
    EXPECT_EQ(readWorkFile("products.txt"), products);
    EXPECT_EQ(workFileNames(), (std::vector<std::string>{"admins.txt", "cashiers.txt", "pos.lock", "products.txt"}));
}

// A receipt that cannot be written whole (a full disk; here the file size
// limit) is reported, leaves no short file, and the sale stays open.
TEST_F(StoreSafetyTest, AReceiptThatCannotBeWrittenWholeIsReportedAndTheSaleStaysOpen)
{
    if (!canLimitFileSize())
        GTEST_SKIP() << "no file size limit for one program here";
    PosResult run = runPos(typed({"2", "ana", "secret", "1", "A1", "2", "2", "10", "2", "10", "3", "3"}),
                           RunOptions{.fileSizeLimit = 400});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(countOf(run.out, "Enter cash amount: Error creating receipt file!\n"), 2u) << run.out;
    EXPECT_EQ(countOf(run.out, "Receipt saved"), 0u);
    EXPECT_EQ(readWorkFile("products.txt"), PRODUCTS) << "nothing is taken for a sale not recorded";
    for (const std::string& name : workFileNames())
        EXPECT_EQ(name.rfind("receipt", 0), std::string::npos) << name;
    EXPECT_EQ(countOf(readWorkFile("sales_journal.jsonl"), "\n"), 0u) << "and the journal holds no sale";
    EXPECT_TRUE(records(tools::print).empty());
}

#ifdef _WIN32
// The Windows build keeps its store in the folder's text files: a store.conf
// naming a database stops it with the reason instead of being passed over.
TEST_F(PosProcessTest, AStoreConfNamingADatabaseIsRefusedOnWindows)
{
    installRecordingTools();
    writeWorkFile("store.conf", "database=postgresql://orva@db.example/orva\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"db", "init"}}) {
        RunOptions options;
        options.args = args;
        const PosResult run = runPos("2\nana\nsecret\n", options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("store.conf names a database, and this build of pos keeps its store in the folder's "
                               "text files only"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(workSnapshot().size(), 1u) << "nothing but store.conf";
    }
}
#endif

} // namespace
