// How typed text is taken: width-limited words leave the rest pending for
// the next read, words may share a line, and a failed number read stores a
// defined value.
#include "pos_process.h"

namespace {

struct Reading {
    const char* name;
    std::string products; // products.txt before
    std::vector<std::string> input;
    std::vector<std::string> expected;
    std::string productsAfter;
};

void PrintTo(const Reading& c, std::ostream* os) { *os << c.name; }

const std::string X49(49, 'X');

const Reading READINGS[] = {
    // 22 characters: the 19 of the name, the rest is taken as the password.
    {"LongCashierNameFeedsThePassword", "", {"2", "abcdefghijklmnopqrstuv", "3", "3"},
     {"Username: Password: Welcome, abcdefghijklmnopqrs!\n", "Cashier abcdefghijklmnopqrs has logged out.\n"}, ""},
    // 52 characters: 49 make the barcode, one is consumed, two are the name.
    {"LongBarcodeFeedsTheName", "", {"1", "orvapharmacy", "orva123", "1", X49 + "YAB", "1.5", "2", "11", "3"},
     {"Enter barcode: Enter name (Letters/Numbers only): Enter price: Enter stock to add: "
      "New product added successfully!\n"},
     X49 + ",AB,1.50,2\n"},
    {"WordsShareALine", "", {"1", "orvapharmacy orva123", "11", "3"}, {"Login successful!\n"}, ""},
    // A stored barcode is at most 49 characters; a longer word matches none.
    {"CashierBarcodeLongerThanAnyStored", X49 + ",Long,1.00,5\n",
     {"2", "abcdefghijklmnopqrs", "tuv", "1", X49 + "Z", "1", X49, "1", "2", "1", "3", "3"},
     {"Enter barcode: Product not found!\n", "Item: Long - P1.00 (Stock: 5)\n", "Receipt saved as receipt0001.txt\n"},
     X49 + ",Long,1.00,4\n"},
    // A price that is no amount is refused once the dialogue is over.
    {"PriceNotAnAmount", "", {"1", "orvapharmacy", "orva123", "1", "N1", "Nose", "inf", "5"},
     {"Enter price: Enter stock to add: \xE2\x9D\x8C Invalid price! Enter an amount from -9999999.99 to "
      "9999999.99. Nothing changed.\n"}, ""},
    // A stock that is not a number is 0; its first character is the one consumed.
    {"StockNotANumber", "", {"1", "orvapharmacy", "orva123", "1", "N1", "Nose", "2.505", "abc"},
     {"Enter price: Enter stock to add: New product added successfully!\n"}, "N1,Nose,2.51,0\n"},
};

class ReadingTest : public PosProcessTest, public ::testing::WithParamInterface<Reading> {};

TEST_P(ReadingTest, TakesTheInputAsTyped)
{
    const Reading& c = GetParam();
    installRecordingTools();
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    writeWorkFile("cashiers.txt", "abcdefghijklmnopqrs,tuv\n");
    if (!c.products.empty())
        writeWorkFile("products.txt", c.products);
    std::vector<std::string> input = c.input;
    input.insert(input.end(), {"11", "3", "3"}); // leave whatever menu is still open
    PosResult run = runPos(typed(input));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, c.expected));
    EXPECT_EQ(readWorkFile("products.txt"), c.productsAfter.empty() ? c.products : c.productsAfter);
}

INSTANTIATE_TEST_SUITE_P(Input, ReadingTest, ::testing::ValuesIn(READINGS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
