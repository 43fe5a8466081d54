#include "shop/sale.h"

#include "shop/alert.h"
#include "outside/commands.h"
#include "console/console.h"
#include "shop/inventory.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "store/text/store_lock.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct RemovedCartLine {
    char name[30];
    int quantity;
};

RemovedCartLine removedLines[MAX_CART_ITEMS];
int removedLineCount = 0;

void printRemovedLine(const RemovedCartLine& line)
{
    std::printf("\xE2\x9A\xA0 Cart line removed: %s x%d (the product was deleted)\n", line.name, line.quantity);
}

const char* const RULE_EQUALS = "============================================================\n";
const char* const RULE_HYPHENS = "------------------------------------------------------------\n";

} // namespace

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
    int periods = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.')
            ++periods;
        else if (*p < '0' || *p > '9')
            return CashCheck::Invalid;
    }
    if (periods > 1)
        return CashCheck::Invalid;
    if (std::strcmp(text, ".") == 0)
        return CashCheck::Ok; // a lone period is no cash at all
    return parseAmount(text, false, MAX_SALE_CENTAVOS, cash) ? CashCheck::Ok : CashCheck::Invalid;
}

Centavos lineAmount(const CartItem& line) { return line.quantity * line.product->price; }

void addToCart(Product& product)
{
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

    // The stock and the cart line are checked against the folder as it is
    // now: another counter may have sold or changed the product meanwhile.
    char barcode[sizeof product.barcode];
    std::snprintf(barcode, sizeof barcode, "%s", product.barcode);
    Product* current = nullptr;
    {
        StoreLock lock;
        if (!reloadStore())
            return;
        followProductChanges(false);
        current = findProduct(barcode);
        if (!current) {
            std::printf("Product not found!\n");
            return;
        }
        line = -1;
        for (int i = 0; i < cartCount; ++i) {
            if (std::strcmp(cart[i].barcode, barcode) == 0)
                line = i;
        }
        if (line < 0 && cartCount >= MAX_CART_ITEMS) {
            std::printf("\xE2\x9D\x8C Cart is full! (Maximum %d items)\n", MAX_CART_ITEMS);
            return;
        }
        if (quantity > current->stock) {
            std::printf("\xE2\x9D\x8C Not enough stock available! (Current: %d)\n", current->stock);
            return;
        }
        long long lineQuantity = (line >= 0 ? cart[line].quantity : 0) + static_cast<long long>(quantity);
        if (lineQuantity > INT_MAX) {
            std::printf("\xE2\x9D\x8C Quantity too large for one cart line!\n");
            return;
        }
        // Every line and the sale stay within what cash can pay, so sums never overflow.
        Centavos newLine = lineQuantity * current->price;
        Centavos newTotal = computeTotals().total - (line >= 0 ? lineAmount(cart[line]) : 0) + newLine;
        if (newLine > MAX_SALE_CENTAVOS || newLine < -MAX_SALE_CENTAVOS || newTotal > MAX_SALE_CENTAVOS ||
            newTotal < -MAX_SALE_CENTAVOS) {
            std::printf("\xE2\x9D\x8C Amount too large for one sale! (Maximum P%s)\n",
                        formatAmount(MAX_SALE_CENTAVOS).c_str());
            return;
        }
        current->stock -= quantity;
        if (!saveProducts()) {
            current->stock += quantity; // the sale goes on only with what the folder holds
            return;
        }
        if (line >= 0) {
            cart[line].quantity = static_cast<int>(lineQuantity);
        } else {
            CartItem& added = cart[cartCount++];
            added.product = current;
            added.quantity = quantity;
            std::snprintf(added.barcode, sizeof added.barcode, "%s", barcode);
            std::snprintf(added.name, sizeof added.name, "%s", current->name);
        }
    }
    checkStockAndSendAlert(*current);
}

SaleTotals computeTotals()
{
    SaleTotals t{};
    for (int i = 0; i < cartCount; ++i)
        t.total += lineAmount(cart[i]);
    t.taxable = taxableOf(t.total);
    t.vat = t.total - t.taxable;
    return t;
}

std::string receiptText(int receiptNumber, const char* dateText, const SaleTotals& totals, Centavos cash,
                        Centavos change)
{
    const std::string peso = "\xE2\x82\xB1";
    char line[160];
    std::string text = "                  TEAM ORVA STORE\n"
                       "            QV Main Pharmacy, Philippines\n"
                       "                 Tel: (63) 0955-3030\n";
    text += RULE_EQUALS;
    std::snprintf(line, sizeof line, "RECEIPT #: %04d\n", receiptNumber);
    text += line;
    text += std::string("DATE: ") + dateText + "\n";
    text += std::string("CASHIER: ") + currentCashier + "\n";
    text += RULE_HYPHENS;
    for (int i = 0; i < cartCount; ++i) {
        std::snprintf(line, sizeof line, "%-20s %2dx ", cart[i].product->name, cart[i].quantity);
        text += line + peso + formatAmount(lineAmount(cart[i])) + "\n";
    }
    text += RULE_HYPHENS;
    text += "TAXABLE               " + peso + formatAmount(totals.taxable) + "\n";
    text += "VAT 12%               " + peso + formatAmount(totals.vat) + "\n";
    text += "TOTAL                 " + peso + formatAmount(totals.total) + "\n";
    text += RULE_HYPHENS;
    text += "CASH                  " + peso + formatAmount(cash) + "\n";
    text += "CHANGE                " + peso + formatAmount(change) + "\n";
    text += RULE_HYPHENS;
    text += "Paid with CASH\n\n";
    text += "         Salamat!! balik-balik lang\n";
    text += RULE_EQUALS;
    return text;
}

void printReceipt()
{
    // The cart is priced as the folder holds its products now.
    if (!refreshStore())
        return;
    if (cartCount <= 0) {
        std::printf("Cart is empty!\n");
        return;
    }
    const SaleTotals totals = computeTotals();
    std::printf("Total: P%s\n", formatAmount(totals.total).c_str());

    Centavos cash = 0;
    for (;;) {
        char text[LINE_BUFFER_SIZE];
        std::printf("Enter cash amount: ");
        readLine(text);
        CashCheck check = checkCash(text, cash);
        if (check == CashCheck::Empty)
            continue;
        if (check == CashCheck::Invalid) {
            std::printf("\xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n");
            continue;
        }
        if (totals.total > cash) {
            std::printf("\xE2\x9D\x8C Not enough cash! You need at least P%s.\n", formatAmount(totals.total).c_str());
            continue;
        }
        break;
    }
    const Centavos change = cash - totals.total;

    const int receiptNumber = recordSale(totals, cash, change);
    if (receiptNumber == 0) {
        std::printf("Error creating receipt file!\n");
        return;
    }
    const std::string fileName = receiptFileName(receiptNumber);
    std::printf("Receipt saved as %s\n", fileName.c_str());
    commandPrintReceipt(fileName.c_str());
    cartCount = 0;
}

int recordSale(const SaleTotals& totals, Centavos cash, Centavos change)
{
    char dateText[64];
    std::time_t now = std::time(nullptr);
    std::strftime(dateText, sizeof dateText, "%B %d, %Y - %I:%M %p", std::localtime(&now));
    JournalSale sale;
    sale.time = journalTime(static_cast<long long>(now));
    sale.cashier = currentCashier;
    for (int i = 0; i < cartCount; ++i) {
        const Product& product = *cart[i].product;
        sale.items.push_back({product.barcode, product.name, cart[i].quantity, product.price, lineAmount(cart[i])});
    }
    sale.total = totals.total;
    sale.taxable = totals.taxable;
    sale.vat = totals.vat;
    sale.cash = cash;
    sale.change = change;

    StoreLock lock; // numbers are taken, and the journal grows, one counter at a time
    int number = writeNewReceipt([&](int n) { return receiptText(n, dateText, totals, cash, change); });
    if (number == 0)
        return 0;
    sale.receipt = number;
    // The journal is the record of the sale: without its line there is no sale.
    if (!appendToJournal(sale)) {
        std::remove(receiptFileName(number).c_str());
        forgetReceiptScan();
        return 0;
    }
    return number;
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
    removedLineCount = 0;
}

void resetSale()
{
    cartCount = 0;
    removedLineCount = 0;
}
