/*
 * Tests for product-name and barcode checks and for the interactive add/update, delete and list
 * functions. Each case hands typed lines to feed and compares what run captures from the call. It
 * then checks the product table, the input left in pendingInput and the files written. Most cases
 * are methods of InventoryTest on the PosTest fixture; the two pure validation tables need no
 * fixture.
 */
#include "pos_fixture.h"

#include "shop/inventory.h"

#include <climits>

namespace {

class InventoryTest : public PosTest {};

// Only letters, digits and blanks pass, so an all-blank name is accepted. Hyphen, comma, period,
// tab and non-ASCII bytes are refused.
TEST(ProductName, LettersDigitsAndBlanksOnly)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"Paracetamol 500mg", true}, {"   ", true},       {"  two  blanks ", true}, {"Co-Amoxiclav", false},
        {"A,B", false},              {"Vit. C", false},   {"tab\there", false},     {"caf\xC3\xA9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidProductName(c.name), c.valid) << c.name;
}

// A comma gives HasComma. A slash, a backslash, "." or ".." gives LeavesFolder. Other names made
// only of dots, such as "...", or starting with a dot still pass.
TEST(NewBarcode, StoredAndUsableAsAFileName)
{
    const struct {
        const char* barcode;
        BarcodeCheck check;
    } cases[] = {
        {"A123", BarcodeCheck::Ok},          {"...", BarcodeCheck::Ok},          {".hidden", BarcodeCheck::Ok},
        {"4800-01", BarcodeCheck::Ok},       {"A,1", BarcodeCheck::HasComma},    {",", BarcodeCheck::HasComma},
        {"a/b", BarcodeCheck::LeavesFolder}, {"a\\b", BarcodeCheck::LeavesFolder}, {".", BarcodeCheck::LeavesFolder},
        {"..", BarcodeCheck::LeavesFolder},  {"../x", BarcodeCheck::LeavesFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkNewBarcode(c.barcode), c.check) << c.barcode;
}

TEST_F(InventoryTest, NewProductIsAddedSavedAndGetsABarcodeImage)
{
#ifdef _WIN32
    // On Windows the generator is started from a fixed folder that the test cannot fill, so the
    // case is skipped.
    GTEST_SKIP() << "the Windows build starts zint from its fixed folder C:\\ORVA PROJECT\\zint-2.15.0, "
                    "where a unit test puts no stand-in";
#endif
    // A program named zint that exits with 0 makes barcode generation report success.
    writeProgram("zint", "#!/bin/sh\nexit 0\n");
    // Trace of the typed lines: the empty name is asked again and "-bad" is refused for its
    // hyphen. The 40 N's are accepted but stored as 29. Price 2.345 becomes 235 centavos, and
    // stock is 120.
    feed("A123\n\n-bad\n" + std::string(40, 'N') + "\n2.345\n120\n");
    std::string out = run([] { addOrUpdateProduct(); });
    EXPECT_EQ(out, "Enter barcode: Enter name (Letters/Numbers only): Name cannot be empty.\n"
                   "Enter name (Letters/Numbers only): \xE2\x9D\x8C Invalid name! Special characters are not allowed.\n"
                   "Enter name (Letters/Numbers only): Enter price: Enter stock to add: "
                   "New product added successfully!\n"
                   "\xE2\x9C\x85 Barcode generated: " + folder_ + "/ORVA PROJECT/barcodes/A123.png\n");
    ASSERT_EQ(productCount, 1);
    EXPECT_EQ(std::string(products[0].name), std::string(29, 'N'));
    EXPECT_EQ(products[0].price, 235) << "rounded once, when typed";
    // The saved line writes the price with two decimals, from the centavos already rounded.
    EXPECT_EQ(readFile("products.txt"), "A123," + std::string(29, 'N') + ",2.35,120\n");
}

TEST_F(InventoryTest, ExistingBarcodeOnlyGetsStock)
{
    // 550 centavos is 5.50. The typed stock of -5 is added to 3, giving -2. The typed name and
    // price are ignored for an existing barcode.
    addProduct("A123", "Paracetamol", 550, 3);
    feed("A123\nOther Name\n9.99\n-5\n");
    std::string out = run([] { addOrUpdateProduct(); });
    EXPECT_EQ(out, "Enter barcode: Enter name (Letters/Numbers only): Enter price: Enter stock to add: "
                   "Existing product found! Stock updated.\n");
    EXPECT_EQ(readFile("products.txt"), "A123,Paracetamol,5.50,-2\n");
}

// A refused barcode ends the dialogue at once: the three following lines stay unread and no file
// is written.
TEST_F(InventoryTest, RefusedBarcodesAskNothingMore)
{
    const struct {
        const char* barcode;
        const char* message;
    } cases[] = {
        {"A,1", "\xE2\x9D\x8C Invalid barcode! Commas are not allowed.\n"},
        {"../x", "\xE2\x9D\x8C Invalid barcode! Slashes are not allowed, and \".\" or \"..\" cannot be a barcode.\n"},
        {"..", "\xE2\x9D\x8C Invalid barcode! Slashes are not allowed, and \".\" or \"..\" cannot be a barcode.\n"},
    };
    for (const auto& c : cases) {
        feed(std::string(c.barcode) + "\nName\n1\n1\n");
        EXPECT_EQ(run([] { addOrUpdateProduct(); }), std::string("Enter barcode: ") + c.message);
        EXPECT_EQ(productCount, 0);
        EXPECT_EQ(pendingInput(), "Name\n1\n1\n");
    }
    EXPECT_FALSE(std::filesystem::exists("products.txt"));
}

// With the table full, a new barcode is refused before its name is asked. An existing barcode B7
// is still updated: 1 + 4 = 5.
TEST_F(InventoryTest, FullProductTableRefusesOnlyNewBarcodes)
{
    for (int i = 0; i < MAX_PRODUCTS; ++i)
        addProduct(("B" + std::to_string(i)).c_str(), "x", 100, 1);
    feed("NEW\nName\n1\n1\nB7\nName\n1\n4\n");
    EXPECT_EQ(run([] { addOrUpdateProduct(); }), "Enter barcode: \xE2\x9D\x8C Cannot add more products! (Maximum 100)\n");
    EXPECT_EQ(productCount, MAX_PRODUCTS);
    EXPECT_EQ(pendingInput().substr(0, 5), "Name\n");
    feed("B7\nName\n1\n4\n");
    run([] { addOrUpdateProduct(); });
    EXPECT_EQ(products[7].stock, 5);
}

// INT_MAX - 1 + 2 would pass INT_MAX, so the addition is refused and the stock stays as it was.
TEST_F(InventoryTest, StockThatWouldLeaveTheIntRangeIsRefused)
{
    addProduct("A", "x", 100, INT_MAX - 1);
    feed("A\nx\n1\n2\n");
    EXPECT_NE(run([] { addOrUpdateProduct(); }).find("\xE2\x9D\x8C Stock out of range! Nothing changed.\n"),
              std::string::npos);
    EXPECT_EQ(products[0].stock, INT_MAX - 1);
}

// Each refusal comes only after all four prompts and consumes exactly four lines, leaving "next".
// 10000000 is above 9999999.99. -2147483649 is one below INT_MIN.
TEST_F(InventoryTest, APriceThatIsNoAmountIsRefusedAfterTheDialogue)
{
    const char* const refusal =
        "\xE2\x9D\x8C Invalid price! Enter an amount from -9999999.99 to 9999999.99. Nothing changed.\n";
    const struct {
        const char* price;
        const char* stock;
        const char* message;
    } cases[] = {
        {"nan", "5", refusal},
        {"inf", "5", refusal},
        {"1e3", "5", refusal},
        {"abc", "5", refusal},
        {"10000000", "5", refusal},
        {"12.50", "99999999999999999999", "\xE2\x9D\x8C Stock out of range! Nothing changed.\n"},
        {"12.50", "-2147483649", "\xE2\x9D\x8C Stock out of range! Nothing changed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price + std::string(" / ") + c.stock);
        feed(std::string("A\nName\n") + c.price + "\n" + c.stock + "\nnext\n");
        std::string out = run([] { addOrUpdateProduct(); });
        EXPECT_EQ(out, std::string("Enter barcode: Enter name (Letters/Numbers only): Enter price: Enter stock to add: ") +
                           c.message);
        EXPECT_EQ(productCount, 0);
        EXPECT_EQ(pendingInput(), "next\n");
    }
    EXPECT_FALSE(std::filesystem::exists("products.txt"));

    // A stock that is not a number is 0, as before; negative and zero prices stay.
    feed("A\nName\n-1.005\nabc\n");
    run([] { addOrUpdateProduct(); });
    EXPECT_EQ(readFile("products.txt"), "A,Name,-1.01,0\n");
}

TEST_F(InventoryTest, OverlongBarcodeSpillsIntoTheName)
{
    // The test expects 49 characters in the barcode, the 50th character dropped and "XY" taken as
    // the name. Then 2 and 3 become price and stock.
    feed(std::string(49, 'a') + "bXY\n2\n3\n");
    run([] { addOrUpdateProduct(); });
    ASSERT_EQ(productCount, 1);
    EXPECT_EQ(std::string(products[0].barcode), std::string(49, 'a'));
    EXPECT_STREQ(products[0].name, "XY");
}

TEST_F(InventoryTest, MissingGeneratorIsReportedAndTheProductStays)
{
    // No zint is written here, so generation fails. The product is saved all the same.
    feed("A1\nName\n1\n1\n");
    EXPECT_NE(run([] { addOrUpdateProduct(); }).find("\xE2\x9D\x8C Failed to generate barcode for A1\n"),
              std::string::npos);
    EXPECT_EQ(readFile("products.txt"), "A1,Name,1.00,1\n");
}

TEST_F(InventoryTest, DeletingAndListing)
{
    // Columns are padded to 16, 21, 11 and 10 characters. A longer value pushes the rest of its
    // row right instead of being cut. 123450 centavos prints as P1234.50.
    addProduct("A123", "Paracetamol 500mg", 550, 120);
    addProduct("B-000000000000001", "A name of twenty chars", 123450, -2);
    EXPECT_EQ(run([] { viewProducts(); }),
              "\n=== PRODUCT INVENTORY ===\n"
              "BARCODE         NAME                 PRICE      STOCK     \n" +
                  std::string(60, '-') + "\n" +
                  "A123            Paracetamol 500mg    P5.50      120       \n"
                  "B-000000000000001 A name of twenty chars P1234.50   -2        \n");
    // "zzz" matches nothing. The next two deletes remove both products and leave products.txt
    // empty rather than absent.
    feed("zzz\nA123\nB-000000000000001\n");
    EXPECT_EQ(run([] { deleteProduct(); }), "Enter barcode of product to delete: Product not found!\n");
    run([] { deleteProduct(); });
    run([] { deleteProduct(); });
    EXPECT_EQ(productCount, 0);
    EXPECT_EQ(readFile("products.txt"), "");
    EXPECT_EQ(run([] { viewProducts(); }), "\nNo products found!\n");
}

} // namespace
