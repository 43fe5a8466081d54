/*
 * Exact conversions between decimal text and integer centavos, and the VAT split of a total; each
 * works on the magnitude and puts the sign back afterwards.
 */
#include "shop/money.h"

#include <cstdio>

bool parseAmount(const char* text, bool signAllowed, Centavos limit, Centavos& amount)
{
    amount = 0;
    const char* p = text;
    bool negative = false;
    if (signAllowed && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    Centavos whole = 0;
    int fractionDigits = 0;
    Centavos fraction = 0; // the first two decimals
    bool roundUp = false;
    bool period = false;
    bool anyDigit = false;
    for (; *p; ++p) {
        if (*p == '.') {
            if (period)
                return false;
            period = true;
            continue;
        }
        if (*p < '0' || *p > '9')
            return false;
        anyDigit = true;
        int digit = *p - '0';
        if (!period) {
            // Once whole passes limit it stops growing, so it never exceeds ten times limit plus
            // 9, and the check after the loop rejects it.
            if (whole > limit) // already too large; stop growing so nothing overflows
                continue;
            whole = whole * 10 + digit;
        } else if (fractionDigits < 2) {
            fraction = fraction * 10 + digit;
            ++fractionDigits;
        } else if (fractionDigits == 2) {
            roundUp = digit >= 5; // only the third decimal decides a half-up rounding
            ++fractionDigits;
        }
    }
    // A sign or period alone, or an empty text, has no digit and fails.
    if (!anyDigit)
        return false;
    // Missing decimals are filled with zeros: ".5" gives 50, "7" gives 700.
    for (; fractionDigits < 2; ++fractionDigits)
        fraction *= 10;
    if (whole > limit)
        return false;
    // "2.345" gives whole 2, fraction 34 and a round up: 235.
    Centavos value = whole * 100 + fraction + (roundUp ? 1 : 0);
    if (value > limit)
        return false;
    amount = negative ? -value : value;
    return true;
}

std::string formatAmount(Centavos amount)
{
    // Negating in unsigned arithmetic gives the magnitude even for the most negative long long.
    unsigned long long magnitude = amount < 0 ? 0ULL - static_cast<unsigned long long>(amount)
                                              : static_cast<unsigned long long>(amount);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", amount < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return text;
}

Centavos taxableOf(Centavos total)
{
    Centavos magnitude = total < 0 ? -total : total;
    // Adding 56, half of 112, rounds halves up: a total of 1 gives (100 + 56) / 112 = 1, a total
    // of 112 gives 11256 / 112 = 100.
    Centavos taxable = (magnitude * 100 + 56) / 112;
    return total < 0 ? -taxable : taxable;
}
