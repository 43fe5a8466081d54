/*
 * Tests the till's sale path on the text-file store. It covers reading typed quantities and cash,
 * the exact bytes of a receipt, choosing receipt numbers from the folder and the journal, and
 * keeping the cart consistent with stock and with products deleted here or by another counter.
 * Each TEST_F uses the PosTest fixture, whose feed queues console input and whose run returns what
 * a call printed, while products, cart and cartCount are the shop's shared state the tests read
 * directly.
 */
#include "pos_fixture.h"

#include "shop/inventory.h"

#include <climits>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <vector>

namespace {

class SaleTest : public PosTest {};

TEST(Quantity, OnlyAPositiveDigitStringIsAQuantity)
{
    const struct {
        const char* text;
        QuantityCheck check;
        int quantity;
    } cases[] = {
        {"3", QuantityCheck::Ok, 3},          {"007", QuantityCheck::Ok, 7},
        {"99999999999", QuantityCheck::Ok, INT_MAX},
        {"0", QuantityCheck::Zero, 0},        {"000", QuantityCheck::Zero, 0},
        {"", QuantityCheck::Empty, 0},        {"+3", QuantityCheck::NotANumber, 0},
        {"3.0", QuantityCheck::NotANumber, 0}, {"3 ", QuantityCheck::NotANumber, 0},
        {" 3", QuantityCheck::NotANumber, 0}, {"-1", QuantityCheck::NotANumber, 0},
    };
    for (const auto& c : cases) {
        // Starts at -5 so each case shows what is written, which is 0 on any refusal.
        int quantity = -5;
        EXPECT_EQ(checkQuantity(c.text, quantity), c.check) << '"' << c.text << '"';
        EXPECT_EQ(quantity, c.quantity) << '"' << c.text << '"';
    }
}

TEST(Cash, DigitsWithAtMostOnePeriodWithinTheSaleLimit)
{
    const struct {
        const char* text;
        CashCheck check;
        Centavos cash;
    } cases[] = {
        {"50", CashCheck::Ok, 5000},      {"50.00", CashCheck::Ok, 5000}, {"50.", CashCheck::Ok, 5000},
        {".5", CashCheck::Ok, 50},        {".", CashCheck::Ok, 0},        {"0.1", CashCheck::Ok, 10},
        {"2.345", CashCheck::Ok, 235},    {"2.3449", CashCheck::Ok, 234}, {"99999999999.99", CashCheck::Ok, 9999999999999},
        {"", CashCheck::Empty, 0},        {"1,000", CashCheck::Invalid, 0},
        {"-50", CashCheck::Invalid, 0},   {"50.0.0", CashCheck::Invalid, 0},
        {" 50", CashCheck::Invalid, 0},   {"50 ", CashCheck::Invalid, 0},
        {"1e3", CashCheck::Invalid, 0},   {"100000000000", CashCheck::Invalid, 0},
        {"1" "0000000000" "0000000000" "0000000000" "0000000000", CashCheck::Invalid, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so a refusal is seen to write 0.
        Centavos cash = -1;
        EXPECT_EQ(checkCash(c.text, cash), c.check) << '"' << c.text << '"';
        EXPECT_EQ(cash, c.cash) << '"' << c.text << '"';
    }
}

TEST_F(SaleTest, ReceiptBytes)
{
    Product& para = addProduct("P1", "Paracetamol", 1250, 10);
    Product& longName = addProduct("P2", "Amoxicillin 500mg Capsules", 725, 10);
    putInCart(para, 3);
    putInCart(longName, 12);
    std::strcpy(currentCashier, "ana");
    SaleTotals totals = computeTotals();
    // 200.00 cash, with change as the cash less the total.
    JournalSale sale = saleOfCart(totals, 20000, 20000 - totals.total);
    // A fixed receipt number and time keep the bytes stable. 14:16 prints as 02:16 PM.
    sale.receipt = 7;
    sale.time = "2026-12-06T14:16:09+08:00";
    std::string bytes = receiptText(sale);
    const std::string equals(60, '='), hyphens(60, '-');
    // Lines: 3 × 12.50 = 37.50 and 12 × 7.25 = 87.00, for a total of 124.50. Taxable is 124.50 /
    // 1.12 = 111.16, and VAT is the remaining 13.34. A name too long for its column is followed by
    // a single space.
    EXPECT_EQ(bytes, "                  TEAM ORVA STORE\n"
                     "            QV Main Pharmacy, Philippines\n"
                     "                 Tel: (63) 0955-3030\n" +
                         equals + "\n" +
                         "RECEIPT #: 0007\n"
                         "DATE: December 06, 2026 - 02:16 PM\n"
                         "CASHIER: ana\n" +
                         hyphens + "\n" +
                         "Paracetamol           3x \xE2\x82\xB1" "37.50\n"
                         "Amoxicillin 500mg Capsules 12x \xE2\x82\xB1" "87.00\n" +
                         hyphens + "\n" +
                         "TAXABLE               \xE2\x82\xB1" "111.16\n"
                         "VAT 12%               \xE2\x82\xB1" "13.34\n"
                         "TOTAL                 \xE2\x82\xB1" "124.50\n" +
                         hyphens + "\n" +
                         "CASH                  \xE2\x82\xB1" "200.00\n"
                         "CHANGE                \xE2\x82\xB1" "75.50\n" +
                         hyphens + "\n" +
                         "Paid with CASH\n\n"
                         "         Salamat!! balik-balik lang\n" +
                         equals + "\n");
}

TEST_F(SaleTest, ReceiptTakesTheFirstFreeNumberAndEmptiesTheCart)
{
    // Receipts 1 and 3 exist, so 2 is the first free number.
    writeFile("receipt0001.txt", "one");
    writeFile("receipt0003.txt", "three");
    Product& p = addProduct("P1", "Paracetamol", 1250, 10);
    putInCart(p, 2);
    std::strcpy(currentCashier, "ana");
    // An empty line re-prompts without a message, "abc" is invalid, 10 is short of 25.00, and 25
    // pays exactly, leaving 0.00 change.
    feed("\nabc\n10\n25\n");
    std::string out = run([] { printReceipt(); });
    EXPECT_EQ(out, "Total: P25.00\n"
                   "Enter cash amount: Enter cash amount: "
                   "\xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n"
                   "Enter cash amount: \xE2\x9D\x8C Not enough cash! You need at least P25.00.\n"
                   "Enter cash amount: Receipt saved as receipt0002.txt\n");
    std::string receipt = readFile("receipt0002.txt");
    EXPECT_NE(receipt.find("RECEIPT #: 0002\nDATE: "), std::string::npos);
    EXPECT_NE(receipt.find("CASHIER: ana\n"), std::string::npos);
    EXPECT_NE(receipt.find("CHANGE                \xE2\x82\xB1" "0.00\n"), std::string::npos);
    EXPECT_EQ(readFile("receipt0003.txt"), "three");
    EXPECT_EQ(cartCount, 0);
}

// The folder scan is kept between sales while only this program changes the
// folder. A receipt deleted by hand is still seen, but a number the journal
// holds is never given again: the next one follows the highest.
TEST_F(SaleTest, ARecordedNumberIsNeverGivenAgain)
{
    Product& p = addProduct("P1", "Tea", 100, 100);
    putInCart(p, 1);
    const SaleTotals totals = computeTotals();
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(recordSale(totals, 100, 0).receipt, n);
    // Saving products changes the folder from this program, so the kept scan stays valid.
    addProduct("P2", "Milk", 100, 10); // a save of our own keeps the scan
    EXPECT_EQ(recordSale(totals, 100, 0).receipt, 4);
    // Folder times move in clock ticks: let one pass so the deletion shows.
    const auto lastChange = std::filesystem::last_write_time(".");
    while (std::filesystem::file_time_type::clock::now() < lastChange + std::chrono::milliseconds(20)) {
    }
    std::filesystem::remove("receipt0002.txt");
    // Number 2 is free on disk, but the journal holds it, so the next number follows the highest,
    // 4.
    EXPECT_EQ(recordSale(totals, 100, 0).receipt, 5);
    writeFile("receipt0007.txt", "made elsewhere");
    // A receipt written outside this program raises the next number past it.
    EXPECT_EQ(recordSale(totals, 100, 0).receipt, 8);
    EXPECT_FALSE(std::filesystem::exists("receipt0002.txt"));
    EXPECT_EQ(readFile("receipt0007.txt"), "made elsewhere");
    // After a restart too.
    resetStore();
    std::filesystem::remove("receipt0008.txt");
    EXPECT_EQ(recordSale(totals, 100, 0).receipt, 9);
}

TEST_F(SaleTest, AHugeReceiptNumberTakesNoMoreRoomThanAnyOther)
{
    // Far above any other number, yet 1 and 2 are still free and taken first.
    writeFile("receipt2147483646.txt", "kept by hand");
    Product& p = addProduct("P1", "Tea", 100, 10);
    putInCart(p, 1);
#ifndef _WIN32
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
#endif
    EXPECT_EQ(recordSale(computeTotals(), 100, 0).receipt, 1);
    EXPECT_EQ(recordSale(computeTotals(), 100, 0).receipt, 2);
#ifndef _WIN32
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The peak memory may grow by less than 64 × 1024 kilobytes across both sales.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
#endif
}

TEST_F(SaleTest, ReceiptNeverWritesThroughANameThatIsTaken)
{
#ifdef _WIN32
    GTEST_SKIP() << "making a symbolic link needs a privilege on Windows";
#endif
    // A name that cannot be opened for reading may still be taken, here by a
    // link to a file elsewhere: the receipt goes to the next number.
    std::filesystem::create_symlink(folder_ + "/elsewhere.txt", "receipt0001.txt");
    Product& p = addProduct("P1", "Paracetamol", 100, 10);
    putInCart(p, 1);
    feed("5\n");
    EXPECT_NE(run([] { printReceipt(); }).find("Receipt saved as receipt0002.txt"), std::string::npos);
    // Nothing was written through the link.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/elsewhere.txt"));
    EXPECT_TRUE(std::filesystem::exists("receipt0002.txt"));
}

TEST_F(SaleTest, AddingToTheCartMergesLinesAndTakesNothingYet)
{
    Product& p = addProduct("P1", "Vitamin C", 200, 10);
    // The first call refuses an empty line, "x" and 0, then takes 2. The second call takes 3,
    // which merges into the same line for 5.
    feed("\nx\n0\n2\n3\n");
    std::string out = run([&] {
        addToCart(p);
        addToCart(p);
    });
    EXPECT_EQ(out, "Enter quantity to buy: \xE2\x9D\x8C Input cannot be empty. Try again.\n"
                   "Enter quantity to buy: \xE2\x9D\x8C Invalid input! Please enter a number only.\n"
                   "Enter quantity to buy: \xE2\x9D\x8C Quantity must be greater than 0.\n"
                   "Enter quantity to buy: Enter quantity to buy: ");
    ASSERT_EQ(cartCount, 1);
    EXPECT_EQ(cart[0].quantity, 5);
    // Stock left for the cart is 10 less the 5 held.
    EXPECT_EQ(stockForCart(*cart[0].product), 5);
    // The file still shows stock 10, since nothing is taken before the sale.
    EXPECT_EQ(readFile("products.txt"), "P1,Vitamin C,2.00,10\n");
}

TEST_F(SaleTest, StockLimitsTheQuantityAndLowStockWarns)
{
    Product& p = addProduct("P1", "Vitamin C", 200, 5);
    // 6 exceeds the stock of 5. Then 5 leaves 0, which triggers the low-stock warning and an
    // e-mail attempt that fails without mail.conf.
    feed("6\n5\n");
    EXPECT_EQ(run([&] { addToCart(p); }),
              "Enter quantity to buy: \xE2\x9D\x8C Not enough stock available! (Current: 5)\n");
    EXPECT_EQ(cartCount, 0);
    EXPECT_EQ(run([&] { addToCart(p); }), "Enter quantity to buy: \n"
                                           "\xE2\x9A\xA0 LOW STOCK WARNING: Vitamin C (Remaining: 0)\n\n"
                                           "\xF0\x9F\x93\xA7 Sending low-stock email for Vitamin C...\n"
                                           "\xE2\x9D\x8C E-mail is not set up: no api_key in mail.conf. "
                                           "No e-mail was sent.\n");
    EXPECT_EQ(stockForCart(*cart[0].product), 0);
    feed("1\n");
    // With every unit in the cart, even 1 more is refused.
    EXPECT_EQ(run([&] { addToCart(*cart[0].product); }),
              "Enter quantity to buy: \xE2\x9D\x8C Not enough stock available! (Current: 0)\n");
    EXPECT_EQ(readFile("products.txt"), "P1,Vitamin C,2.00,5\n");
}

TEST_F(SaleTest, TheHundredAndFirstCartLineIsRefused)
{
    for (int i = 0; i < MAX_PRODUCTS; ++i) {
        Product& p = addProduct(("B" + std::to_string(i)).c_str(), "x", 100, 50);
        putInCart(p, 1);
    }
    // Only a product outside the cart's lines can need a new line.
    Product extra{"EXTRA", "y", 100, 50};
    feed("1\n");
    EXPECT_EQ(run([&] { addToCart(extra); }), "\xE2\x9D\x8C Cart is full! (Maximum 100 items)\n");
    EXPECT_EQ(cartCount, MAX_CART_ITEMS);
    EXPECT_EQ(extra.stock, 50);
    // The quantity was never read: a full cart is refused before the prompt.
    EXPECT_EQ(pendingInput(), "1\n");
}

TEST_F(SaleTest, AFullCartStillTakesMoreOfAProductItHolds)
{
    for (int i = 0; i < MAX_PRODUCTS; ++i) {
        Product& p = addProduct(("B" + std::to_string(i)).c_str(), "x", 100, 50);
        putInCart(p, 1);
    }
    feed("2\n");
    run([] { addToCart(products[42]); });
    EXPECT_EQ(cart[42].quantity, 3);
    EXPECT_EQ(stockForCart(products[42]), 47);
}

TEST_F(SaleTest, TheCartNeverHoldsMoreThanTheStock)
{
    Product& p = addProduct("P1", "Tea", 50, INT_MAX);
    putInCart(p, INT_MAX - 1);
    feed("2\n");
    // Stock INT_MAX with INT_MAX − 1 held leaves 1, so adding 2 is refused and the sum never
    // passes INT_MAX.
    EXPECT_EQ(run([&] { addToCart(p); }),
              "Enter quantity to buy: \xE2\x9D\x8C Not enough stock available! (Current: 1)\n");
    EXPECT_EQ(cart[0].quantity, INT_MAX - 1);
}

std::vector<std::string> cartBarcodes()
{
    std::vector<std::string> barcodes;
    for (int i = 0; i < cartCount; ++i)
        barcodes.push_back(cart[i].product->barcode);
    return barcodes;
}

TEST_F(SaleTest, CartLinesStayOnTheirProductsWhenProductsAreDeletedAndAdded)
{
    Product& a = addProduct("A", "Alpha", 100, 10);
    Product& b = addProduct("B", "Beta", 200, 10);
    Product& c = addProduct("C", "Gamma", 300, 10);
    putInCart(c, 3);
    putInCart(a, 1);
    putInCart(b, 2);

    feed("A\n");
    // Removing A's line closes the gap and keeps C and B in their order. The total is 3 × 3.00 + 2
    // × 2.00 = 13.00.
    std::string out = run([] { deleteProduct(); });
    EXPECT_EQ(out, "Enter barcode of product to delete: Product deleted successfully!\n"
                   "\xE2\x9A\xA0 Cart line removed: Alpha x1 (the product was deleted)\n");
    EXPECT_EQ(cartBarcodes(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(cart[0].quantity, 3);
    EXPECT_EQ(cart[1].quantity, 2);
    EXPECT_EQ(computeTotals().total, 1300);

    // Re-adding the deleted barcode makes a new product; the cart is not touched.
    feed("A\nAlpha\n1.5\n4\n");
    run([] { addOrUpdateProduct(); });
    EXPECT_EQ(cartBarcodes(), (std::vector<std::string>{"C", "B"}));
    feed("1\n");
    run([] { addToCart(*findProduct("A")); });
    EXPECT_EQ(cartBarcodes(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(computeTotals().total, 1450);

    // The next cashier is told once.
    EXPECT_EQ(run([] { showCartNotices(); }),
              "\xE2\x9A\xA0 Cart line removed: Alpha x1 (the product was deleted)\n");
    EXPECT_EQ(run([] { showCartNotices(); }), "");
}

// Another counter on the same folder deleted one product of the open cart and
// sold most of another: the cart and the stock check follow the folder.
TEST_F(SaleTest, TheCartFollowsWhatAnotherCounterChanged)
{
    Product& a = addProduct("A", "Alpha", 100, 10);
    Product& b = addProduct("B", "Beta", 200, 10);
    putInCart(a, 1);
    putInCart(b, 2);
    // The file is rewritten as another counter would leave it: A is gone, C is new, and B has 1
    // left.
    writeFile("products.txt", "C,Gamma,3.00,7\nB,Beta,2.00,1\n");
    feed("2\n");
    std::string out = run([&] { addToCart(b); });
    // The cart already holds 2 of the 1 left.
    EXPECT_EQ(out, "Enter quantity to buy: \xE2\x9D\x8C Not enough stock available! (Current: -1)\n");
    EXPECT_EQ(cartBarcodes(), (std::vector<std::string>{"B"}));
    EXPECT_STREQ(cart[0].product->barcode, "B");
    // Only B's line remains: 2 × 2.00 = 4.00.
    EXPECT_EQ(computeTotals().total, 400);
    EXPECT_EQ(run([] { showCartNotices(); }),
              "\xE2\x9A\xA0 Cart line removed: Alpha x1 (the product was deleted)\n");
    // Reading the folder does not write it back.
    EXPECT_EQ(readFile("products.txt"), "C,Gamma,3.00,7\nB,Beta,2.00,1\n");
}

TEST_F(SaleTest, DeletingAProductOutsideTheCartMovesNoLine)
{
    Product& a = addProduct("A", "Alpha", 100, 10);
    addProduct("B", "Beta", 200, 10);
    Product& c = addProduct("C", "Gamma", 300, 10);
    putInCart(a, 1);
    putInCart(c, 2);
    feed("B\n");
    std::string out = run([] { deleteProduct(); });
    // No cart line moves, so no notice is printed now or later.
    EXPECT_EQ(out, "Enter barcode of product to delete: Product deleted successfully!\n");
    EXPECT_EQ(cartBarcodes(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(run([] { showCartNotices(); }), "");
}

} // namespace
