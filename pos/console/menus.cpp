/*
 * Runs the console menus. runMainMenu loops over the login choices until Exit, handing a
 * successful admin or cashier login to adminMenu or cashierMenu, which each loop until logout.
 * Choices are read as whole lines and parsed strictly, so anything but plain digits falls to the
 * invalid-choice branch. The cashier menu refreshes the store before each barcode lookup and adds
 * a found product to the cart.
 */
#include "console/menus.h"

#include "shop/accounts.h"
#include "console/console.h"
#include "shop/inventory.h"
#include "shop/sale.h"
#include "store/store.h"

#include <cstdio>

namespace {

const char* const BANNER[] = {
    "=========================================================",
    "=*****************                                       =",
    "=        *  *   *        *           *          =       =",
    "=       ***        *    *  *       *  *         +       =",
    "=      * * *         * *     *   *     *        +       =",
    "=     *  *  *         *       **        *       +       =",
    "=    *   *   *         *                 * ++++++++++++ =",
    "=   *  * * *  *        *                  *     +       =",
    "=  *     *     *       *                   *    +       =",
    "= *      *      *     *                     *   +       =",
    "=*       *       * * *                       *  +       =",
    "=========================================================",
};

} // namespace

int runMainMenu()
{
    for (;;) {
        clearScreen();
        std::printf("\n=== ORVA PHARMACY SYSTEM ===\n");
        // Sets the text colour with an ANSI escape sequence before the banner rows are printed.
        std::printf("\033[34m");
        for (const char* row : BANNER)
            std::printf("%s\n", row);
        std::printf("[1] Admin Login\n[2] Cashier Login\n[3] Exit\n");
        std::printf("Choice: ");
        // getStrictMenuInput gives -1 for empty or non-digit lines and INT_MAX for huge numbers,
        // so both reach the default branch.
        switch (getStrictMenuInput()) {
        case 1:
            if (adminLogin())
                adminMenu();
            break;
        case 2:
            if (cashierLogin())
                cashierMenu();
            break;
        case 3:
            std::printf("Exiting program...\n");
            return 0;
        default:
            std::printf("Invalid choice! Please enter 1, 2, or 3 only.\n");
            pauseSystem();
        }
    }
}

void adminMenu()
{
    for (;;) {
        clearScreen();
        std::printf("\n=== ADMIN MENU ===\n");
        std::printf("[1] Add/Update Product\n[2] Delete Product\n[3] View Products\n");
        std::printf("[4] Add Admin\n[5] Delete Admin\n[6] View Admins\n");
        std::printf("[7] Add Cashier\n[8] View Cashiers\n[9] Delete Cashier\n");
        std::printf("[10] View Cashier Logs\n[11] Logout\nChoice: ");
        switch (getStrictMenuInput()) {
        case 1: addOrUpdateProduct(); break;
        case 2: deleteProduct(); break;
        case 3: viewProducts(); break;
        case 4: addAdmin(); break;
        case 5: deleteAdmin(); break;
        case 6: viewAdmins(); break;
        case 7: addCashier(); break;
        case 8: viewCashiers(); break;
        case 9: deleteCashier(); break;
        case 10: viewCashierLogs(); break;
        case 11: return;
        default: std::printf("Invalid choice! Please enter 1-11.\n");
        }
        // Every admin choice, an invalid one included, pauses before the menu is redrawn; only
        // logout returns without a pause.
        pauseSystem();
    }
}

void cashierMenu()
{
    // Loops while cashierLoggedIn is nonzero; the logout choice calls cashierLogout, and the
    // condition is tested again before the next round.
    while (cashierLoggedIn != 0) {
        clearScreen();
        showCartNotices();
        std::printf("\n=== CASHIER MENU ===\n");
        std::printf("[1] Scan/Add Product to Cart\n");
        std::printf("[2] Finish Transaction (Print Receipt)\n");
        std::printf("[3] Logout\n");
        std::printf("Choice: ");
        switch (getStrictMenuInput()) {
        case 1: {
            char barcode[50];
            std::printf("Enter barcode: ");
            // A word longer than any stored barcode matches no product.
            bool fits = readWholeWord(barcode, 49);
            // Takes the one character after the word, normally the line end, so the next menu line
            // read does not meet an empty line.
            consumeChar();
            // When the store cannot be refreshed, the scan is dropped and the pause leaves the
            // message on screen.
            if (!refreshStore()) {
                pauseSystem();
                break;
            }
            // A word too long for the buffer is never looked up and ends in "Product not found!".
            Product* product = fits ? findProduct(barcode) : nullptr;
            if (product) {
                std::printf("Item: %s - P%s (Stock: %d)\n", product->name, formatAmount(product->price).c_str(),
                            stockForCart(*product));
                addToCart(*product);
            } else {
                std::printf("Product not found!\n");
            }
            pauseSystem();
            break;
        }
        case 2:
            // printReceipt runs only when the cart holds at least one item.
            if (cartCount <= 0)
                std::printf("Cart is empty!\n");
            else
                printReceipt();
            pauseSystem();
            break;
        case 3:
            cashierLogout();
            break;
        default:
            std::printf("Invalid choice! Enter 1, 2, or 3.\n");
            pauseSystem();
        }
    }
}
