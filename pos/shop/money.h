// Money as exact integers of centavos (hundredths of a peso), and the
// conversions between them and the texts people type, files hold and
// receipts print ("%.2f" shape: optional minus, digits, a period, two digits).
#pragma once

#include <string>

using Centavos = long long;

// Prices lie within +-9,999,999.99, cash and sale totals within
// 99,999,999,999.99: far from what 64 bits can add up, so every sum of a
// sale (at most 100 lines) stays exact.
constexpr Centavos MAX_PRICE_CENTAVOS = 999'999'999;
constexpr Centavos MAX_SALE_CENTAVOS = 9'999'999'999'999;

// Reads an exact decimal text: an optional sign (when `signAllowed`), digits
// with at most one period anywhere and at least one digit, nothing else.
// Digits beyond the second decimal round half away from zero (2.345 -> 2.35,
// -2.345 -> -2.35). False for any other text and for a value beyond `limit`.
bool parseAmount(const char* text, bool signAllowed, Centavos limit, Centavos& amount);

// "%.2f" of the amount in pesos: 550 -> "5.50", -5 -> "-0.05".
std::string formatAmount(Centavos amount);

// Prices include 12 % VAT. The taxable part is total x 100 / 112 rounded half
// away from zero to the centavo; the VAT is the rest, so the two always add
// up to the total.
Centavos taxableOf(Centavos total);
