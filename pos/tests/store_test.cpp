#include "pos_fixture.h"

#include <string>
#include <vector>

namespace {

struct ProductFileCase {
    const char* label;
    std::string content;
    std::vector<std::string> barcodes; // of the records loaded, in order
};

class StoreTest : public PosTest {};

TEST_F(StoreTest, ProductLinesLoadByTheReadingRules)
{
    const std::string longBarcode(50, 'B');
    const std::vector<ProductFileCase> cases = {
        {"one record", "A123,Paracetamol 500mg,5.50,120\n", {"A123"}},
        {"blank lines and leading blanks between records", "A,n,1.00,1\n\n\n   B,m,2.00,2\n", {"A", "B"}},
        {"whitespace at the very start joins the first field", "  A,n,1.00,1\n", {"  A"}},
        {"empty name ends the loading", "A,n,1.00,1\nB,,2.00,2\nC,o,3.00,3\n", {"A"}},
        {"comma at line start ends the loading", ",n,1.00,1\n", {}},
        {"barcode longer than 49 before its comma", longBarcode + ",n,1.00,1\n", {}},
        {"name longer than 29 before its comma", "A," + std::string(30, 'n') + ",1.00,1\n", {}},
        {"missing stock", "A,n,1.00\nB,m,2.00,2\n", {}},
        {"numbers after blanks", "A,n, 1.5, 7\nB,m,2,2\n", {"A", "B"}},
        {"no line end after the last record", "A,n,1.00,1", {"A"}},
        {"a non-number price ends the loading", "A,n,x,1\n", {}},
    };
    for (const ProductFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        resetStore();
        writeFile("products.txt", c.content);
        loadProducts();
        ASSERT_EQ(productCount, static_cast<int>(c.barcodes.size()));
        for (int i = 0; i < productCount; ++i)
            EXPECT_EQ(products[i].barcode, c.barcodes[i]);
    }
}

TEST_F(StoreTest, ProductFieldsKeepBlanksAndNumbers)
{
    writeFile("products.txt", "A1, two  words ,2.345,-4\n");
    loadProducts();
    ASSERT_EQ(productCount, 1);
    EXPECT_STREQ(products[0].name, " two  words ");
    EXPECT_FLOAT_EQ(products[0].price, 2.345f);
    EXPECT_EQ(products[0].stock, -4);
    saveProducts();
    EXPECT_EQ(readFile("products.txt"), "A1, two  words ,2.35,-4\n");
}

TEST_F(StoreTest, LoadingStopsAtEachTableCapacity)
{
    std::string productLines, cashierLines, adminLines;
    for (int i = 0; i < 130; ++i) {
        productLines += "P" + std::to_string(i) + ",n,1.00,1\n";
        cashierLines += "c" + std::to_string(i) + ",pw\n";
        adminLines += "a" + std::to_string(i) + ",pw,0\n";
    }
    writeFile("products.txt", productLines);
    writeFile("cashiers.txt", cashierLines);
    writeFile("admins.txt", adminLines);
    loadProducts();
    loadCashiers();
    loadAdmins();
    EXPECT_EQ(productCount, MAX_PRODUCTS);
    EXPECT_STREQ(products[MAX_PRODUCTS - 1].barcode, "P99");
    EXPECT_EQ(cashierCount, MAX_CASHIERS);
    EXPECT_EQ(adminCount, MAX_ADMINS);
}

TEST_F(StoreTest, CashierPasswordMayHoldCommasAndSurvivesSaveAndLoad)
{
    writeFile("cashiers.txt", "ana,pw,1\nbob,a,b,c\n");
    loadCashiers();
    ASSERT_EQ(cashierCount, 2);
    EXPECT_STREQ(cashiers[0].password, "pw,1");
    EXPECT_STREQ(cashiers[1].password, "a,b,c");
    saveCashiers();
    EXPECT_EQ(readFile("cashiers.txt"), "ana,pw,1\nbob,a,b,c\n");
    resetStore();
    loadCashiers();
    ASSERT_EQ(cashierCount, 2);
    EXPECT_STREQ(cashiers[1].password, "a,b,c");
}

TEST_F(StoreTest, MissingAdminFileGivesTheMasterAdminAndWritesIt)
{
    loadAdmins();
    ASSERT_EQ(adminCount, 1);
    EXPECT_STREQ(admins[0].username, "orvapharmacy");
    EXPECT_EQ(std::strlen(admins[0].password), 7u);
    EXPECT_EQ(admins[0].isMaster, 1);
    EXPECT_EQ(readFile("admins.txt"), "orvapharmacy,orva123,1\n");
}

TEST_F(StoreTest, EmptyAdminFileGivesNoAdmins)
{
    writeFile("admins.txt", "");
    loadAdmins();
    EXPECT_EQ(adminCount, 0);
    EXPECT_EQ(readFile("admins.txt"), "");
}

TEST_F(StoreTest, MissingFilesLeaveTablesEmptyAndCreateNothing)
{
    loadProducts();
    loadCashiers();
    EXPECT_EQ(productCount, 0);
    EXPECT_EQ(cashierCount, 0);
    EXPECT_FALSE(std::filesystem::exists("products.txt"));
    EXPECT_FALSE(std::filesystem::exists("cashiers.txt"));
}

TEST_F(StoreTest, SavesWriteTheRecordFormatsAndLeaveNoTemporaryFile)
{
    addProduct("A123", "Paracetamol 500mg", 5.5f, 120);
    cashiers[cashierCount++] = Cashier{"ana", "secret"};
    admins[adminCount++] = Admin{"boss", "pw", 1};
    admins[adminCount++] = Admin{"clerk", "pw2", 0};
    saveProducts();
    saveCashiers();
    saveAdmins();
    EXPECT_EQ(readFile("products.txt"), "A123,Paracetamol 500mg,5.50,120\n");
    EXPECT_EQ(readFile("cashiers.txt"), "ana,secret\n");
    EXPECT_EQ(readFile("admins.txt"), "boss,pw,1\nclerk,pw2,0\n");
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(StoreTest, FailedSavesKeepTheOldFilesAndSaySo)
{
    writeFile("products.txt", "OLD,kept,1.00,1\n");
    std::filesystem::create_directory("products.txt.tmp"); // the temporary file cannot be made
    addProduct("NEW", "lost", 2.0f, 2);
    std::string out = run([] { saveProducts(); });
    EXPECT_EQ(out, "Error saving product data!\n");
    EXPECT_EQ(readFile("products.txt"), "OLD,kept,1.00,1\n");

    std::filesystem::create_directory("cashiers.txt.tmp");
    writeFile("cashiers.txt", "old,pw\n");
    cashiers[cashierCount++] = Cashier{"new", "pw"};
    EXPECT_EQ(run([] { EXPECT_FALSE(saveCashiers()); }), "Error saving cashier data!\n");
    EXPECT_EQ(readFile("cashiers.txt"), "old,pw\n");

    std::filesystem::create_directory("admins.txt.tmp");
    writeFile("admins.txt", "boss,pw,1\n");
    admins[adminCount++] = Admin{"new", "pw", 0};
    EXPECT_EQ(run([] { EXPECT_FALSE(saveAdmins()); }), "Error saving admin data!\n");
    EXPECT_EQ(readFile("admins.txt"), "boss,pw,1\n");
}

TEST_F(StoreTest, SaveKeepsTheFilePermissions)
{
    writeFile("cashiers.txt", "old,pw\n");
    std::filesystem::permissions("cashiers.txt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    cashiers[cashierCount++] = Cashier{"new", "pw"};
    saveCashiers();
    EXPECT_EQ(readFile("cashiers.txt"), "new,pw\n");
    EXPECT_EQ(std::filesystem::status("cashiers.txt").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

} // namespace
