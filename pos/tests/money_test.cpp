/*
 * Checks that money is handled in whole centavos: parseAmount turns typed text into an exact count
 * under a ceiling or refuses it, formatAmount prints a count with two decimals, and taxableOf
 * takes the VAT-exclusive part of a total. The table tests trace chosen amounts, including ones
 * that binary floats got wrong, and the last test sweeps every total up to 20,000.00 against an
 * integer-only statement of half-up rounding.
 */
#include "shop/money.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Amount, TypedTextsBecomeExactCentavos)
{
    // A third decimal rounds half away from zero ("2.345" to 235, "-2.345" to -235), and "2.3449"
    // rounds down to 234. Anything that rounds past 9999999.99 is refused under
    // MAX_PRICE_CENTAVOS, as are exponents, hex, commas, surrounding spaces and doubled signs.
    const struct {
        const char* text;
        bool ok;
        Centavos centavos;
    } cases[] = {
        {"10", true, 1000},         {"10.00", true, 1000},       {"0", true, 0},
        {"2.345", true, 235},       {"2.3449", true, 234},       {"-2.345", true, -235},
        {"+1", true, 100},          {".5", true, 50},            {"5.", true, 500},
        {"149999.99", true, 14999999}, {"9999999.99", true, 999999999}, {"-9999999.99", true, -999999999},
        {"9999999.995", false, 0},  {"10000000", false, 0},      {"99999999999999999999", false, 0},
        {"nan", false, 0},          {"inf", false, 0},           {"-inf", false, 0},
        {"1e5", false, 0},          {"0x10", false, 0},          {"", false, 0},
        {".", false, 0},            {"-", false, 0},             {"1.2.3", false, 0},
        {"1,5", false, 0},          {" 1", false, 0},            {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from -7 shows that a refused text still sets amount, to 0, since every failing
        // case expects 0.
        Centavos amount = -7;
        EXPECT_EQ(parseAmount(c.text, true, MAX_PRICE_CENTAVOS, amount), c.ok) << c.text;
        EXPECT_EQ(amount, c.centavos) << c.text;
    }
    Centavos amount = 0;
    // With the second argument false, a sign is refused, so the same text that passes above with
    // true fails here.
    EXPECT_FALSE(parseAmount("-1", false, MAX_SALE_CENTAVOS, amount)) << "no sign where none is allowed";
}

TEST(Amount, PrintedWithTwoDecimals)
{
    const struct {
        Centavos centavos;
        const char* text;
    } cases[] = {{0, "0.00"},        {5, "0.05"},   {-5, "-0.05"},  {550, "5.50"},
                 {-123456, "-1234.56"}, {MAX_SALE_CENTAVOS, "99999999999.99"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatAmount(c.centavos), c.text);
}

// Sales priced and totalled as a receipt does, against amounts worked out
// by hand in decimal.
TEST(Amount, SaleTotalsAddUpExactly)
{
    const struct {
        int quantity;
        const char* price;
        const char* total, *taxable, *vat;
    } cases[] = {
        {1, "10.00", "10.00", "8.93", "1.07"},
        {3, "19.99", "59.97", "53.54", "6.43"},
        {3, "12.50", "37.50", "33.48", "4.02"},
        {1, "0.70", "0.70", "0.63", "0.07"},               // binary floats printed 0.62 + 0.07
        {12, "5586.20", "67034.40", "59852.14", "7182.26"}, // floats printed 67034.41
        {3, "2.345", "7.05", "6.29", "0.76"},              // floats charged 7.03 until a restart
        {1, "149999.99", "149999.99", "133928.56", "16071.43"}, // floats stored 149999.98
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        Centavos price = 0;
        ASSERT_TRUE(parseAmount(c.price, true, MAX_PRICE_CENTAVOS, price));
        // For example, 3 × 1999 = 5997 centavos, and 5997 / 1.12 = 5354.46 rounds to 5354
        // ("53.54"), leaving 643 ("6.43") as VAT.
        Centavos total = c.quantity * price;
        EXPECT_EQ(formatAmount(total), c.total);
        EXPECT_EQ(formatAmount(taxableOf(total)), c.taxable);
        // The VAT is always taken as the remainder, so taxable plus VAT equals the printed total
        // to the centavo.
        EXPECT_EQ(formatAmount(total - taxableOf(total)), c.vat);
    }
}

// For every total from 0.01 to 20,000.00: TAXABLE is total / 1.12 rounded
// half up, i.e. the one t with t - 1/2 <= 100 total / 112 < t + 1/2, and
// TAXABLE + VAT = TOTAL (VAT is what is left, never below zero).
TEST(Amount, TaxableIsTheHalfUpRoundingOfEveryTotal)
{
    for (Centavos total = 1; total <= 2'000'000; ++total) {
        Centavos taxable = taxableOf(total);
        Centavos vat = total - taxable;
        // Both sides of t - 1/2 <= 100 total / 112 < t + 1/2 are multiplied by 224 so that no
        // division is needed. For total 14, 100 total / 112 is exactly 12.5: the value t = 13
        // passes (2800 <= 2800 < 3024), while t = 12 fails because 2800 >= 2800.
        if ((2 * taxable - 1) * 112 > 200 * total || 200 * total >= (2 * taxable + 1) * 112 || vat < 0) {
            ADD_FAILURE() << "total " << formatAmount(total) << " gives taxable " << formatAmount(taxable);
            // Stops at the first wrong total rather than reporting up to two million failures.
            return;
        }
    }
}

} // namespace
