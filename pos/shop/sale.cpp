/*
 * Keeps the open cart in a fixed global array and carries a sale from ringing items up to
 * recording it. addToCart reads a quantity, reloads the store through refreshStore, checks stock
 * and the sale cap again and then grows or adds a line. printReceipt reloads again, checks every
 * line, takes the cash and hands the cart to recordSale, which builds a JournalSale with
 * saleOfCart and passes it to commitSale. Each reload runs followProductChanges, which points each
 * line at its product's new slot and drops lines whose product is gone, queuing notices that
 * showCartNotices prints later.
 */
#include "shop/sale.h"

#include "console/console.h"
#include "outside/commands.h"
#include "shop/alert.h"
#include "shop/inventory.h"
#include "shop/lots.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

CartItem cart[MAX_CART_ITEMS];
int cartCount = 0;

namespace {

// The name is copied from the cart line, so the notice can still be printed after the product is
// gone.
struct RemovedCartLine {
    char name[30];
    int quantity;
};

// Pending notices. Once all MAX_CART_ITEMS slots are used, each further notice overwrites the last
// slot, so the count never goes past the array.
RemovedCartLine removedLines[MAX_CART_ITEMS];
int removedLineCount = 0;

void printRemovedLine(const RemovedCartLine& line)
{
    std::printf("\xE2\x9A\xA0 Cart line removed: %s x%d (the product was deleted)\n", line.name, line.quantity);
}

// Returns 0 when no line has this barcode. The first match is the only one, since lines are
// unique.
int cartQuantityOf(const char* barcode)
{
    for (int i = 0; i < cartCount; ++i) {
        if (std::strcmp(cart[i].barcode, barcode) == 0)
            return cart[i].quantity;
    }
    return 0;
}

void refuseShortStock(int available)
{
    std::printf("\xE2\x9D\x8C Not enough stock available! (Current: %d)\n", available);
}

// A product kept in lots: expired units are on the shelf but never sold.
void refuseShortInDate(const char* name, int inDate, int expired)
{
    std::printf("\xE2\x9D\x8C Not enough stock in date for %s! (In date: %d, expired: %d; expired units are never "
                "sold)\n",
                name, inDate, expired);
}

// Says why `wanted` units of `product` cannot be sold, `available` being
// what the cart may still take of it.
void refuseShort(const Product& product, int available)
{
    // A product kept in lots is reported as its in-date units next to the units expired as of
    // today. Any other product is reported by its plain stock.
    if (keptInLots(product.barcode))
        refuseShortInDate(product.name, available, lotUnitsOf(product.barcode, localToday()).expired);
    else
        refuseShortStock(available);
}

} // namespace

// quantity is set to 0 on every failure, so a caller never sees a leftover value. For example, "5"
// gives Ok with 5, "0" gives Zero, and any negative result of parseStrictNumber is reported as
// NotANumber.
QuantityCheck checkQuantity(const char* text, int& quantity)
{
    quantity = 0;
    if (text[0] == '\0')
        return QuantityCheck::Empty;
    int value = parseStrictNumber(text);
    if (value < 0)
        return QuantityCheck::NotANumber;
    if (value == 0)
        return QuantityCheck::Zero;
    quantity = value;
    return QuantityCheck::Ok;
}

CashCheck checkCash(const char* text, Centavos& cash)
{
    cash = 0;
    if (text[0] == '\0')
        return CashCheck::Empty;
    // Only digits and periods pass this scan. "50.00" goes on to parseAmount, while "-5" and
    // "5.0.0" are Invalid.
    int periods = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.')
            ++periods;
        else if (*p < '0' || *p > '9')
            return CashCheck::Invalid;
    }
    if (periods > 1)
        return CashCheck::Invalid;
    // cash is already 0 from the start of the function.
    if (std::strcmp(text, ".") == 0)
        return CashCheck::Ok; // a lone period is no cash at all
    return parseAmount(text, false, MAX_SALE_CENTAVOS, cash) ? CashCheck::Ok : CashCheck::Invalid;
}

// The price is read through the line's product pointer, so after a reload it is right only once
// followProductChanges has pointed the line at its new slot.
Centavos lineAmount(const CartItem& line) { return line.quantity * line.product->price; }

int stockForCart(const Product& product)
{
    // Computed in long long so that a cart line larger than the units for sale cannot overflow.
    // The result may be negative: 3 for sale with 5 in the cart gives -2.
    const long long left = static_cast<long long>(unitsForSale(product)) - cartQuantityOf(product.barcode);
    return static_cast<int>(left < INT_MIN ? INT_MIN : left);
}

void addToCart(Product& product)
{
    // This first search only refuses a full cart before the cashier is asked for a quantity.
    int line = -1;
    for (int i = 0; i < cartCount; ++i) {
        if (std::strcmp(cart[i].barcode, product.barcode) == 0) {
            line = i;
            break;
        }
    }
    if (line < 0 && cartCount >= MAX_CART_ITEMS) {
        std::printf("\xE2\x9D\x8C Cart is full! (Maximum %d items)\n", MAX_CART_ITEMS);
        return;
    }

    int quantity = 0;
    for (;;) {
        char text[LINE_BUFFER_SIZE];
        std::printf("Enter quantity to buy: ");
        readLine(text);
        QuantityCheck check = checkQuantity(text, quantity);
        if (check == QuantityCheck::Ok)
            break;
        if (check == QuantityCheck::Empty)
            std::printf("\xE2\x9D\x8C Input cannot be empty. Try again.\n");
        else if (check == QuantityCheck::NotANumber)
            std::printf("\xE2\x9D\x8C Invalid input! Please enter a number only.\n");
        else
            std::printf("\xE2\x9D\x8C Quantity must be greater than 0.\n");
    }

    // The stock and the cart line are checked against the store as it is
    // now: another counter may have sold or changed the product meanwhile.
    // Nothing is taken yet: the sale's record takes it.
    char barcode[sizeof product.barcode];
    // The barcode is copied before the reload, because refreshStore rebuilds the products table
    // and `product` may then hold another product.
    std::snprintf(barcode, sizeof barcode, "%s", product.barcode);
    if (!refreshStore())
        return;
    Product* current = findProduct(barcode);
    if (!current) {
        std::printf("Product not found!\n");
        return;
    }
    // The line is looked up again, because followProductChanges may have dropped lines and shifted
    // the rest down.
    line = -1;
    for (int i = 0; i < cartCount; ++i) {
        if (std::strcmp(cart[i].barcode, barcode) == 0)
            line = i;
    }
    if (line < 0 && cartCount >= MAX_CART_ITEMS) {
        std::printf("\xE2\x9D\x8C Cart is full! (Maximum %d items)\n", MAX_CART_ITEMS);
        return;
    }
    // available already leaves out what the cart holds of this product, so only the new quantity
    // is compared with it.
    const int available = stockForCart(*current);
    if (quantity > available) {
        refuseShort(*current, available);
        return;
    }
    // Within the stock, so within int.
    const long long lineQuantity = (line >= 0 ? cart[line].quantity : 0) + static_cast<long long>(quantity);
    // Every line and the sale stay within what cash can pay, so sums never overflow.
    Centavos newLine = lineQuantity * current->price;
    // Only this line's old amount is swapped for the new one. For example, a total of 10000 with
    // the line at 2000 growing to 3000 gives 10000 - 2000 + 3000 = 11000.
    Centavos newTotal = computeTotals().total - (line >= 0 ? lineAmount(cart[line]) : 0) + newLine;
    if (newLine > MAX_SALE_CENTAVOS || newLine < -MAX_SALE_CENTAVOS || newTotal > MAX_SALE_CENTAVOS ||
        newTotal < -MAX_SALE_CENTAVOS) {
        std::printf("\xE2\x9D\x8C Amount too large for one sale! (Maximum P%s)\n",
                    formatAmount(MAX_SALE_CENTAVOS).c_str());
        return;
    }
    if (line >= 0) {
        cart[line].quantity = static_cast<int>(lineQuantity);
    } else {
        // The barcode and name are kept on the line for the lookup after a reload and for the
        // removal notice.
        CartItem& added = cart[cartCount++];
        added.product = current;
        added.quantity = quantity;
        std::snprintf(added.barcode, sizeof added.barcode, "%s", barcode);
        std::snprintf(added.name, sizeof added.name, "%s", current->name);
    }
    // The warning tells what will be left once this cart is sold.
    Product afterSale = *current;
    // The alert works on a copy, so the product's own stock is left unchanged.
    afterSale.stock = stockForCart(*current);
    checkStockAndSendAlert(afterSale);
}

SaleTotals computeTotals()
{
    SaleTotals t{};
    for (int i = 0; i < cartCount; ++i)
        t.total += lineAmount(cart[i]);
    // The VAT is whatever taxableOf leaves over, so taxable plus vat always equals total.
    t.taxable = taxableOf(t.total);
    t.vat = t.total - t.taxable;
    return t;
}

void printReceipt()
{
    // The cart is priced as the store holds its products now.
    if (!refreshStore())
        return;
    if (cartCount <= 0) {
        std::printf("Cart is empty!\n");
        return;
    }
    // What another counter sold meanwhile is told before the cash is taken.
    bool enough = true;
    // Every short line is reported before returning, not just the first one found.
    for (int i = 0; i < cartCount; ++i) {
        const int forSale = unitsForSale(*cart[i].product);
        if (cart[i].quantity > forSale) {
            refuseShort(*cart[i].product, forSale);
            enough = false;
        }
    }
    if (!enough)
        return;
    const SaleTotals totals = computeTotals();
    std::printf("Total: P%s\n", formatAmount(totals.total).c_str());

    Centavos cash = 0;
    for (;;) {
        char text[LINE_BUFFER_SIZE];
        std::printf("Enter cash amount: ");
        readLine(text);
        CashCheck check = checkCash(text, cash);
        // An empty entry asks again without a message.
        if (check == CashCheck::Empty)
            continue;
        if (check == CashCheck::Invalid) {
            std::printf("\xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n");
            continue;
        }
        // Cash equal to the total is accepted and gives a change of 0.
        if (totals.total > cash) {
            std::printf("\xE2\x9D\x8C Not enough cash! You need at least P%s.\n", formatAmount(totals.total).c_str());
            continue;
        }
        break;
    }
    const Centavos change = cash - totals.total;

    const SaleOutcome outcome = recordSale(totals, cash, change);
    // A refused line was already reported by recordSale, and the cart is kept so the cashier can
    // change it.
    if (outcome.shortLine >= 0)
        return;
    if (outcome.receipt == 0) {
        std::printf("Error creating receipt file!\n");
        return;
    }
    const std::string fileName = receiptFileName(outcome.receipt);
    std::printf("Receipt saved as %s\n", fileName.c_str());
    commandPrintReceipt(fileName.c_str());
    // The cart is emptied only once the sale is recorded and its receipt file exists.
    cartCount = 0;
}

JournalSale saleOfCart(const SaleTotals& totals, Centavos cash, Centavos change)
{
    JournalSale sale;
    sale.time = journalTime(static_cast<long long>(std::time(nullptr)));
    sale.cashier = currentCashier;
    for (int i = 0; i < cartCount; ++i) {
        const Product& product = *cart[i].product;
        // The items follow the cart's order, each with an empty list of lots.
        sale.items.push_back({product.barcode, product.name, cart[i].quantity, product.price, lineAmount(cart[i]), {}});
    }
    sale.total = totals.total;
    sale.taxable = totals.taxable;
    sale.vat = totals.vat;
    sale.cash = cash;
    sale.change = change;
    return sale;
}

SaleOutcome recordSale(const SaleTotals& totals, Centavos cash, Centavos change)
{
    JournalSale sale = saleOfCart(totals, cash, change);
    const SaleOutcome outcome = commitSale(sale);
    if (outcome.shortLine < 0)
        return outcome;
    // shortLine indexes the items saleOfCart built in cart order, so it also names the cart line.
    const JournalItem& line = sale.items[static_cast<size_t>(outcome.shortLine)];
    // The in-date wording is used when units expired or the product is kept in lots.
    if (outcome.expired > 0 || keptInLots(line.barcode.c_str()))
        refuseShortInDate(line.name.c_str(), outcome.available, outcome.expired);
    else
        refuseShortStock(outcome.available);
    return outcome;
}

bool refreshStore()
{
    // The lock covers both the reload and the re-pointing, and is released on return.
    StoreLock lock;
    if (!reloadStore())
        return false;
    // Removals are only queued here. They are printed at the next showCartNotices.
    followProductChanges(false);
    return true;
}

void followProductChanges(bool tellNow)
{
    int kept = 0;
    for (int i = 0; i < cartCount; ++i) {
        Product* product = findProduct(cart[i].barcode);
        if (!product) {
            RemovedCartLine& notice = removedLines[removedLineCount < MAX_CART_ITEMS ? removedLineCount++
                                                                                      : MAX_CART_ITEMS - 1];
            std::snprintf(notice.name, sizeof notice.name, "%s", cart[i].name);
            notice.quantity = cart[i].quantity;
            if (tellNow)
                printRemovedLine(notice);
            continue;
        }
        // Lines are compacted in place: kept never passes i, so no line is overwritten before it
        // is read, and their order stays the same.
        cart[kept] = cart[i];
        cart[kept].product = product;
        ++kept;
    }
    cartCount = kept;
}

void showCartNotices()
{
    for (int i = 0; i < removedLineCount; ++i)
        printRemovedLine(removedLines[i]);
    // Each notice is printed once.
    removedLineCount = 0;
}

void resetSale()
{
    cartCount = 0;
    removedLineCount = 0;
}

void dropCart()
{
    if (cartCount > 0)
        std::printf("\xE2\x9A\xA0 The open cart was dropped (%d line%s); nothing was taken from stock.\n", cartCount,
                    cartCount == 1 ? "" : "s");
    // resetSale also drops any pending notices.
    resetSale();
}
