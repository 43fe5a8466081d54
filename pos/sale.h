// The sale: the cart, the totals with the VAT drawn out, payment and the receipt.
#pragma once

#include "store.h"

#include <cstdio>

void addToCart(Product& product);
void printReceipt();

enum class QuantityCheck { Ok, Empty, NotANumber, Zero };
QuantityCheck checkQuantity(const char* text, int& quantity);

enum class CashCheck { Ok, Empty, Invalid };
CashCheck checkCash(const char* text, float& cash);

struct SaleTotals {
    float total;
    float taxable;
    float vat;
};
// Prices include 12 % VAT; it is drawn out of the total in single precision.
SaleTotals computeTotals();

void writeReceipt(FILE* out, int receiptNumber, const char* dateText, const SaleTotals& totals, float cash,
                  float change);

// Keeps the cart on its products after the product in `slot` (a copy of which
// is `removed`) left the table and the later ones moved down: lines of the
// removed product leave the cart and the cashier is told.
void followProductRemoval(int slot, const Product& removed);
// Tells the cashier about cart lines removed since the last call.
void showCartNotices();
// Empties the cart and forgets pending notices.
void resetSale();
