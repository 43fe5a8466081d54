// The sale: the cart, the totals with the VAT drawn out, payment and the receipt.
#pragma once

#include "store/text/store_files.h"

#include <string>

void addToCart(Product& product);
void printReceipt();

enum class QuantityCheck { Ok, Empty, NotANumber, Zero };
QuantityCheck checkQuantity(const char* text, int& quantity);

// Cash is digits with at most one period (a lone period is 0), at most
// MAX_SALE_CENTAVOS; more than two decimals round half up.
enum class CashCheck { Ok, Empty, Invalid };
CashCheck checkCash(const char* text, Centavos& cash);

struct SaleTotals {
    Centavos total;
    Centavos taxable;
    Centavos vat;
};
// Prices include 12 % VAT; it is drawn out of the total (see taxableOf).
SaleTotals computeTotals();
Centavos lineAmount(const CartItem& line);

// Writes the receipt of the cart paid with `cash` under the store lock;
// the receipt number, or 0 when the receipt could not be written whole.
int recordSale(const SaleTotals& totals, Centavos cash, Centavos change);

std::string receiptText(int receiptNumber, const char* dateText, const SaleTotals& totals, Centavos cash,
                        Centavos change);

// Puts every cart line back on its product's slot after the table changed
// (a reload, or a product deleted here): lines whose product is gone leave
// the cart and the cashier is told at the next cashier menu, and at once
// when `tellNow`.
void followProductChanges(bool tellNow);
// Tells the cashier about cart lines removed since the last call.
void showCartNotices();
// Empties the cart and forgets pending notices.
void resetSale();
