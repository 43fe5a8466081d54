/*
 * Drives the console menus in-process: each test feeds scripted keystrokes, runs one menu function
 * with stdout captured, and compares the whole transcript against text assembled from the menu,
 * the refusal messages and the pause prompt. Every refused or finished action ends in a pause
 * before the menu is shown again, while leaving a menu prints its farewell with no pause, or with
 * a pause only when a cart is dropped.
 */
#include "pos_fixture.h"

#include "console/menus.h"

namespace {

class MenusTest : public PosTest {
protected:
    // Computed once for each test object; on Windows pauseShown runs the real pause to learn its
    // words, so the expectations match either platform.
    const std::string PAUSE = pauseShown();
};

TEST_F(MenusTest, MainMenuBannerAndExit)
{
    // The leading space makes " 1" an invalid choice, so the transcript is menu, refusal, pause,
    // menu, and then 3 exits without a pause.
    feed(" 1\n3\n");
    int status = -1;
    std::string out = run([&] { status = runMainMenu(); });
    const std::string menu = "\n=== ORVA PHARMACY SYSTEM ===\n"
                             "\033[34m"
                             "=========================================================\n"
                             "=*****************                                       =\n"
                             "=        *  *   *        *           *          =       =\n"
                             "=       ***        *    *  *       *  *         +       =\n"
                             "=      * * *         * *     *   *     *        +       =\n"
                             "=     *  *  *         *       **        *       +       =\n"
                             "=    *   *   *         *                 * ++++++++++++ =\n"
                             "=   *  * * *  *        *                  *     +       =\n"
                             "=  *     *     *       *                   *    +       =\n"
                             "= *      *      *     *                     *   +       =\n"
                             "=*       *       * * *                       *  +       =\n"
                             "=========================================================\n"
                             "[1] Admin Login\n[2] Cashier Login\n[3] Exit\nChoice: ";
    EXPECT_EQ(out, menu + "Invalid choice! Please enter 1, 2, or 3 only.\n" + PAUSE + menu + "Exiting program...\n");
    EXPECT_EQ(status, 0);
}

TEST_F(MenusTest, AdminMenuRefusesOutOfRangeAndLogsOutWithoutPausing)
{
    // "12" is one past the range, and eleven nines (99999999999) is too large for a 32-bit int;
    // both get the same refusal rather than wrapping into a valid choice, and 11 then logs out.
    feed("12\n" + std::string(11, '9') + "\n11\n");
    const std::string menu = "\n=== ADMIN MENU ===\n"
                             "[1] Add/Update Product\n[2] Delete Product\n[3] View Products\n"
                             "[4] Add Admin\n[5] Delete Admin\n[6] View Admins\n"
                             "[7] Add Cashier\n[8] View Cashiers\n[9] Delete Cashier\n"
                             "[10] View Cashier Logs\n[11] Logout\nChoice: ";
    const std::string refused = "Invalid choice! Please enter 1-11.\n" + PAUSE;
    EXPECT_EQ(run([] { adminMenu(); }), menu + refused + menu + refused + menu);
}

TEST_F(MenusTest, CashierMenuScanningAndLogout)
{
    // No login runs here, so the logged-in cashier is set directly in the shared state.
    cashierLoggedIn = 1;
    std::strcpy(currentCashier, "ana");
    // 250 centavos is shown below as P2.50.
    addProduct("A1", "Tea", 250, 9);
    // Traced: 4 is refused; 2 finishes on an empty cart; 1, A1, 1 puts one Tea in the cart and
    // pauses; 1 with a 60-character barcode finds nothing; 3 logs out with one cart line still
    // open.
    feed("4\n2\n1\nA1\n1\n1\n" + std::string(60, 'A') + "\n3\n");
    const std::string menu = "\n=== CASHIER MENU ===\n[1] Scan/Add Product to Cart\n"
                             "[2] Finish Transaction (Print Receipt)\n[3] Logout\nChoice: ";
    EXPECT_EQ(run([] { cashierMenu(); }),
              menu + "Invalid choice! Enter 1, 2, or 3.\n" + PAUSE +
                  menu + "Cart is empty!\n" + PAUSE +
                  menu + "Enter barcode: Item: Tea - P2.50 (Stock: 9)\nEnter quantity to buy: " + PAUSE +
                  menu + "Enter barcode: Product not found!\n" + PAUSE +
                  menu + "\xE2\x9A\xA0 The open cart was dropped (1 line); nothing was taken from stock.\n"
                         "Cashier ana has logged out.\n" + PAUSE);
    EXPECT_EQ(cartCount, 0); // no cart is left to the next cashier
    // The stock stays 9 in the file because the dropped cart line was never sold.
    EXPECT_EQ(readFile("products.txt"), "A1,Tea,2.50,9\n");
}

} // namespace
