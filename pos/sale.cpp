/*
 * Runs a sale at the console. Quantities are checked and added to a cart of product pointers, and
 * stock is taken off the product table at once. printReceipt then totals the cart, takes cash,
 * writes a numbered receipt file and empties the cart. Cart lines point into the products array,
 * so followProductRemoval must be called whenever that array is compacted. Lines it drops are kept
 * as notices until showCartNotices prints them.
 */
#include "sale.h"

#include "alert.h"
#include "commands.h"
#include "console.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Keeps its own copy of the name because the product it came from is already gone.
struct RemovedCartLine {
    char name[30];
    int quantity;
};

// Fixed capacity: once it is full, each further notice overwrites the last entry.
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
    // quantity is reset first, so it stays 0 on every rejected outcome.
    quantity = 0;
    if (text[0] == '\0')
        return QuantityCheck::Empty;
    // A negative answer from parseStrictNumber is taken as not a number.
    int value = parseStrictNumber(text);
    if (value < 0)
        return QuantityCheck::NotANumber;
    if (value == 0)
        return QuantityCheck::Zero;
    quantity = value;
    return QuantityCheck::Ok;
}

CashCheck checkCash(const char* text, float& cash)
{
    cash = 0.0f;
    if (text[0] == '\0')
        return CashCheck::Empty;
    // Only digits and dots pass, so signs, spaces and exponents are refused before strtod. "12.50"
    // passes, "1.2.3" fails on its second period, and a lone "." passes and gives 0.
    int periods = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.')
            ++periods;
        else if (*p < '0' || *p > '9')
            return CashCheck::Invalid;
    }
    if (periods > 1)
        return CashCheck::Invalid;
    cash = static_cast<float>(std::strtod(text, nullptr));
    return CashCheck::Ok;
}

void addToCart(Product& product)
{
    int line = -1;
    for (int i = 0; i < cartCount; ++i) {
        // Lines are matched by barcode, so adding a product a second time raises its existing
        // line.
        if (std::strcmp(cart[i].product->barcode, product.barcode) == 0) {
            line = i;
            break;
        }
    }
    // A full cart refuses only new products; lines already in it can still grow.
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

    // product.stock has already been lowered by earlier additions, so this limits the product's
    // cart total to what was on hand.
    if (quantity > product.stock) {
        std::printf("\xE2\x9D\x8C Not enough stock available! (Current: %d)\n", product.stock);
        return;
    }
    if (line >= 0) {
        // Written as a subtraction so that the check itself cannot overflow.
        if (cart[line].quantity > INT_MAX - quantity) {
            std::printf("\xE2\x9D\x8C Quantity too large for one cart line!\n");
            return;
        }
        cart[line].quantity += quantity;
    } else {
        cart[cartCount].product = &product;
        cart[cartCount].quantity = quantity;
        ++cartCount;
    }
    // Stock is taken and saved when an item goes into the cart, so the low-stock alert fires then
    // and not at payment.
    product.stock -= quantity;
    saveProducts();
    checkStockAndSendAlert(product);
}

SaleTotals computeTotals()
{
    SaleTotals t{};
    t.total = 0.0f;
    for (int i = 0; i < cartCount; ++i) {
        float amount = static_cast<float>(cart[i].quantity) * cart[i].product->price;
        t.total = t.total + amount;
    }
    // Prices include VAT, so the net part is the total divided by 1.12 in double. A total of
    // 112.00 gives taxable 100.00 and VAT 12.00.
    t.taxable = static_cast<float>(static_cast<double>(t.total) / 1.12);
    t.vat = t.total - t.taxable;
    return t;
}

void writeReceipt(FILE* out, int receiptNumber, const char* dateText, const SaleTotals& totals, float cash,
                  float change)
{
    std::fputs("                  TEAM ORVA STORE\n", out);
    std::fputs("            QV Main Pharmacy, Philippines\n", out);
    std::fputs("                 Tel: (63) 0955-3030\n", out);
    std::fputs(RULE_EQUALS, out);
    std::fprintf(out, "RECEIPT #: %04d\n", receiptNumber);
    std::fprintf(out, "DATE: %s\n", dateText);
    std::fprintf(out, "CASHIER: %s\n", currentCashier);
    std::fputs(RULE_HYPHENS, out);
    for (int i = 0; i < cartCount; ++i) {
        float amount = static_cast<float>(cart[i].quantity) * cart[i].product->price;
        std::fprintf(out, "%-20s %2dx \xE2\x82\xB1%.2f\n", cart[i].product->name, cart[i].quantity,
                     static_cast<double>(amount));
    }
    std::fputs(RULE_HYPHENS, out);
    std::fprintf(out, "TAXABLE               \xE2\x82\xB1%.2f\n", static_cast<double>(totals.taxable));
    std::fprintf(out, "VAT 12%%               \xE2\x82\xB1%.2f\n", static_cast<double>(totals.vat));
    std::fprintf(out, "TOTAL                 \xE2\x82\xB1%.2f\n", static_cast<double>(totals.total));
    std::fputs(RULE_HYPHENS, out);
    std::fprintf(out, "CASH                  \xE2\x82\xB1%.2f\n", static_cast<double>(cash));
    std::fprintf(out, "CHANGE                \xE2\x82\xB1%.2f\n", static_cast<double>(change));
    std::fputs(RULE_HYPHENS, out);
    std::fputs("Paid with CASH\n\n", out);
    std::fputs("         Salamat!! balik-balik lang\n", out);
    std::fputs(RULE_EQUALS, out);
}

void printReceipt()
{
    const SaleTotals totals = computeTotals();
    std::printf("Total: P%.2f\n", static_cast<double>(totals.total));

    float cash = 0.0f;
    for (;;) {
        char text[LINE_BUFFER_SIZE];
        std::printf("Enter cash amount: ");
        readLine(text);
        CashCheck check = checkCash(text, cash);
        // An empty line prompts again without a message.
        if (check == CashCheck::Empty)
            continue;
        if (check == CashCheck::Invalid) {
            std::printf("\xE2\x9D\x8C Invalid input! Please enter a valid number (e.g. 50 or 50.00).\n");
            continue;
        }
        // The loop is left only when cash covers the total, compared in float, so change is never
        // negative.
        if (totals.total > cash) {
            std::printf("\xE2\x9D\x8C Not enough cash! You need at least P%.2f.\n", static_cast<double>(totals.total));
            continue;
        }
        break;
    }
    const float change = cash - totals.total;

    char fileName[32];
    int receiptNumber = 0;
    FILE* out = nullptr;
    // Numbers are tried from 1 upward. A name that opens for reading is skipped, and so is one
    // that createNewFile reports as taken. Any other failure ends the search with no file.
    for (int n = 1; n < INT_MAX && !out; ++n) {
        std::snprintf(fileName, sizeof fileName, "receipt%04d.txt", n);
        if (FILE* existing = std::fopen(fileName, "r")) {
            std::fclose(existing);
            continue;
        }
        bool taken = false;
        out = createNewFile(fileName, taken);
        if (!out && !taken)
            break;
        receiptNumber = n;
    }
    if (!out) {
        std::printf("Error creating receipt file!\n");
        return;
    }

    char dateText[64];
    std::time_t now = std::time(nullptr);
    // Gives the full month name, day, year and 12-hour time with AM or PM.
    std::strftime(dateText, sizeof dateText, "%B %d, %Y - %I:%M %p", std::localtime(&now));
    writeReceipt(out, receiptNumber, dateText, totals, cash, change);
    std::fclose(out);
    std::printf("Receipt saved as %s\n", fileName);
    commandPrintReceipt(fileName);
    // Stock was taken when the items were added, so clearing the count is all that ends the sale.
    cartCount = 0;
}

void followProductRemoval(int slot, const Product& removed)
{
    int kept = 0;
    for (int i = 0; i < cartCount; ++i) {
        // The slot is the line's offset into products, which holds because every line points into
        // that array.
        int lineSlot = static_cast<int>(cart[i].product - products);
        if (lineSlot == slot) {
            RemovedCartLine& notice = removedLines[removedLineCount < MAX_CART_ITEMS ? removedLineCount++
                                                                                      : MAX_CART_ITEMS - 1];
            std::snprintf(notice.name, sizeof notice.name, "%s", removed.name);
            notice.quantity = cart[i].quantity;
            printRemovedLine(notice);
            continue;
        }
        // Products after the removed slot moved down one place. With slot 2 removed, a line at
        // slot 5 now points to products[4].
        cart[kept].product = lineSlot > slot ? &products[lineSlot - 1] : cart[i].product;
        cart[kept].quantity = cart[i].quantity;
        ++kept;
    }
    cartCount = kept;
}

void showCartNotices()
{
    for (int i = 0; i < removedLineCount; ++i)
        printRemovedLine(removedLines[i]);
    // Each notice is printed only once.
    removedLineCount = 0;
}

void resetSale()
{
    cartCount = 0;
    removedLineCount = 0;
}
