// The sale: the cart, the totals with the VAT drawn out, payment and the receipt.
// Nothing is taken from stock until the sale is recorded: the cart only
// holds what the cashier rang up, checked against the stock the store holds
// less what the cart already has, and the sale's record takes it (or, when
// another counter sold it meanwhile, refuses it) in one step.
#pragma once

#include "store/store.h"

#include <string>

struct CartItem {
    Product* product; // a slot of `products`, never a copy
    int quantity;
    char barcode[50]; // the line's key: the slot is found again after a reload
    char name[30];    // as the cashier saw it, for the notice when the product is gone
};

extern CartItem cart[MAX_CART_ITEMS];
extern int cartCount;

void addToCart(Product& product);
void printReceipt();

// What of `product` the cart can still take: its stock less the cart's line of it.
int stockForCart(const Product& product);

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

// The cart paid with `cash`, as the sale that the store records.
JournalSale saleOfCart(const SaleTotals& totals, Centavos cash, Centavos change);

// Records the cart paid with `cash` as one sale (see commitSale). When a
// line's product has too little stock now, says so for that line; the cart
// is kept either way unless the sale was recorded.
SaleOutcome recordSale(const SaleTotals& totals, Centavos cash, Centavos change);

// Reloads every table under the lock, so that what is shown or checked is
// what the store holds now, and puts the cart's lines back on their products.
// False (message printed) when the store cannot be read.
bool refreshStore();

// Puts every cart line back on its product's slot after the table changed
// (a reload, or a product deleted here): lines whose product is gone leave
// the cart and the cashier is told at the next cashier menu, and at once
// when `tellNow`.
void followProductChanges(bool tellNow);
// Tells the cashier about cart lines removed since the last call.
void showCartNotices();
// Empties the cart and forgets pending notices.
void resetSale();
// The cashier leaves: the open cart is dropped (nothing was taken for it).
void dropCart();
