// The admin's work: accounts, products with their barcode images, the log.
#include "pos_process.h"

#include <filesystem>
#include <thread>

namespace {

// Left-aligns text in a field of the given width. Text already that wide or wider comes back
// unchanged.
std::string padded(const std::string& text, size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The rule printed under the inventory header.
const std::string HYPHENS(60, '-');

// The recording tools are installed before each test so that barcode starts can be counted and
// inspected.
class AdminTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
    }
    // Menu choice 1 followed by the master admin's name and password.
    static std::vector<std::string> login() { return {"1", texts::masterUser, texts::masterPassword}; }
};

TEST_F(AdminTest, FirstStartCreatesTheMasterAdminAndAccountsAreKept)
{
    // A run that only chooses 3 writes the master admin with flag 1 and creates neither a products
    // nor a cashiers file.
    PosResult first = runPos(typed({"3"}));
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(readWorkFile("admins.txt"), "orvapharmacy,orva123,1\n");
    EXPECT_FALSE(workFileExists("products.txt"));
    EXPECT_FALSE(workFileExists("cashiers.txt"));

    std::vector<std::string> lines = login();
    // Admin names are refused when taken, the master's included, and the password is still asked
    // first. A taken cashier name is refused before its password prompt. Cashier 1 is deleted by
    // list number, and 5 is out of range.
    lines.insert(lines.end(), {
        "4", "bob", "pw1",          //
        "4", "bob", "pw2",          // admin names are unique
        "4", texts::masterUser, "x", // the master's too
        "4", "amy", "pw2",          //
        "6",                        //
        "5", texts::masterUser,     //
        "5", "zed",                 //
        "5", "bob",                 //
        "7", "ana", "secret",       //
        "7", "ana",                 // taken: the password is not asked
        "7", "cy", "pw3",           //
        "8",                        //
        "9", "1",                   //
        "9", "5",                   //
        "10",                       //
        "11", "3"});
    PosResult run = runPos(typed(lines));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {
        "\n=== ADMIN LOGIN ===\nUsername: Password: Login successful!\n", texts::pauseShown(),
        "\n=== ADMIN MENU ===\n[1] Add/Update Product\n[2] Delete Product\n[3] View Products\n"
        "[4] Add Admin\n[5] Delete Admin\n[6] View Admins\n"
        "[7] Add Cashier\n[8] View Cashiers\n[9] Delete Cashier\n"
        "[10] View Cashier Logs\n[11] Logout\nChoice: ",
        "Enter new admin username: Enter password: Admin added successfully!\n", texts::pauseShown(),
        "Enter new admin username: Enter password: Username already exists!\n",
        "Enter new admin username: Enter password: Username already exists!\n",
        "Admin added successfully!\n",
        "\n=== ADMIN LIST ===\n1. orvapharmacy (MASTER)\n2. bob \n3. amy \n",
        "Enter admin username to delete: Cannot delete master admin!\n",
        "Enter admin username to delete: Admin not found!\n",
        "Enter admin username to delete: Admin deleted successfully!\n",
        "\nEnter cashier username (max 19 chars): Enter cashier password (max 19 chars): "
        "Cashier 'ana' added successfully!\n",
        "\nEnter cashier username (max 19 chars): Username already exists!\n", texts::pauseShown(),
        "Cashier 'cy' added successfully!\n",
        "\n=== REGISTERED CASHIERS ===\n1. ana\n2. cy\n",
        "\n=== REGISTERED CASHIERS ===\n1. ana\n2. cy\nEnter cashier number to delete: "
        "Cashier deleted successfully!\n",
        "\n=== REGISTERED CASHIERS ===\n1. cy\nEnter cashier number to delete: Invalid selection!\n",
        "No logs found!\n",
        "Exiting program...\n"}));
    // Two password prompts, for ana and cy: the taken second "ana" never got one.
    EXPECT_EQ(countOf(run.out, "Enter cashier password"), 2u);
    // Deleted bob is gone, and the master keeps flag 1 while amy has 0.
    EXPECT_EQ(readWorkFile("admins.txt"), "orvapharmacy,orva123,1\namy,pw2,0\n");
    EXPECT_EQ(readWorkFile("cashiers.txt"), "cy,pw3\n");

    // After a restart: the deleted bob's password no longer opens the menu,
    // amy's does; the cashier left can log in.
    PosResult again = runPos(typed({"1", "bob", "pw1", "1", "amy", "pw2", "11", "2", "cy", "pw3", "3", "3"}));
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(inOrder(again.out, {"Invalid credentials!\n", "Login successful!\n", "=== ADMIN MENU ===",
                                    "Welcome, cy!\n", "Cashier cy has logged out.\n"}));
}

TEST_F(AdminTest, ProductsAreAddedStockedListedAndDeleted)
{
    // 40 characters, longer than both the 20-wide name column and the 29 characters the listing
    // shows.
    const std::string longName = "Abcdefghij Abcdefghij Abcdefghij Abcdefg"; // 40 characters
    std::vector<std::string> lines = login();
    // For B2, the empty name and "Cold-Tabs" with its hyphen are both refused before the long name
    // is taken. The third dialogue finds A123 and adds -125 to 120, giving -5; its name and price
    // are ignored.
    lines.insert(lines.end(), {
        "3",                                                      //
        "1", "A123", "Paracetamol 500mg", "5.5", "120",           //
        "1", "B2", "", "Cold-Tabs", longName, "2.345", "7",       //
        "1", "A123", "Other Name", "99", "-125",                  // stock only
        "3",                                                      //
        "2", "A123", "2", "A123", "2", "B2", "3",                 //
        "11", "3"});
    PosResult run = runPos(typed(lines));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(inOrder(run.out, {
        "\nNo products found!\n",
        "Enter barcode: Enter name (Letters/Numbers only): Enter price: Enter stock to add: "
        "New product added successfully!\n\xE2\x9C\x85 Barcode generated: " + barcodeImage("A123") + "\n",
        "Enter barcode: Enter name (Letters/Numbers only): Name cannot be empty.\n"
        "Enter name (Letters/Numbers only): \xE2\x9D\x8C Invalid name! Special characters are not allowed.\n"
        "Enter name (Letters/Numbers only): Enter price: Enter stock to add: "
        "New product added successfully!\n\xE2\x9C\x85 Barcode generated: " + barcodeImage("B2") + "\n",
        "Existing product found! Stock updated.\n",
        "\n=== PRODUCT INVENTORY ===\n" + padded("BARCODE", 15) + " " + padded("NAME", 20) + " " +
            padded("PRICE", 10) + " " + padded("STOCK", 10) + "\n" + HYPHENS + "\n" +
            padded("A123", 15) + " " + padded("Paracetamol 500mg", 20) + " P" + padded("5.50", 9) + " " +
            padded("-5", 10) + "\n" +
            padded("B2", 15) + " " + longName.substr(0, 29) + " P" + padded("2.35", 9) + " " + padded("7", 10) +
            "\n",
        "Enter barcode of product to delete: Product deleted successfully!\n",
        "Enter barcode of product to delete: Product not found!\n",
        "Enter barcode of product to delete: Product deleted successfully!\n",
        "\nNo products found!\n"}));
    // Three prompts: two new products plus the stock update, which asks for the price but leaves
    // it unchanged.
    EXPECT_EQ(countOf(run.out, "Enter price: "), 3u) << "price is asked once per product dialogue";
    // Deleting both products leaves the file empty rather than removing it.
    EXPECT_EQ(readWorkFile("products.txt"), "");

    // One image per new product, none for added stock; the folder is made.
    std::vector<ToolRecord> images = waitForRecords(tools::barcode, 2);
    ASSERT_EQ(images.size(), 2u);
    std::sort(images.begin(), images.end(),
              [](const ToolRecord& a, const ToolRecord& b) { return a.args.back() < b.args.back(); });
    EXPECT_EQ(images[0].args, (std::vector<std::string>{"-b", "20", "-o", barcodeImage("A123"), "-d", "A123"}));
    EXPECT_EQ(images[1].args, (std::vector<std::string>{"-b", "20", "-o", barcodeImage("B2"), "-d", "B2"}));
#ifndef _WIN32 // the Windows build writes into a fixed folder it does not make
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(barcodeImage("A123")).parent_path()));
#endif
    // The stock update must not start a third image. The pause gives a late start time to show up
    // before the recount.
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // room for a wrong third start
    EXPECT_EQ(records(tools::barcode).size(), 2u);
}

TEST_F(AdminTest, ProductFileKeepsTwoDecimalsAndTheStoredNameOnUpdate)
{
    std::vector<std::string> lines = login();
    // The second dialogue updates C9: "Other" and 7.00 are ignored, and stock goes 3 + (-5) = -2.
    lines.insert(lines.end(), {"1", "C9", "Zinc 10", "2.345", "3", "1", "C9", "Other", "7.00", "-5", "11", "3"});
    PosResult run = runPos(typed(lines));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readWorkFile("products.txt"), "C9,Zinc 10,2.35,-2\n");
}

TEST_F(AdminTest, ActivityLogIsShownInPiecesOfAtMost199Characters)
{
    // A CRLF line and a 250-character line sit between two ordinary log lines.
    const std::string log = "ana - Logged IN at 14:05:09 06/12/2026\r\n" + std::string(250, 'x') + "\n" +
                            "ana - Logged OUT at 14:09:00 06/12/2026\n";
    writeWorkFile("cashier_logs.txt", log);
    std::vector<std::string> lines = login();
    lines.insert(lines.end(), {"10", "11", "3"});
    PosResult run = runPos(typed(lines));
    EXPECT_EQ(run.status, 0);
    // The CR is not shown, and the long line comes out as 199 characters then 51 on a new line.
    EXPECT_TRUE(inOrder(run.out, {"\n=== CASHIER ACTIVITY LOGS ===\n"
                                  "ana - Logged IN at 14:05:09 06/12/2026\n" +
                                  std::string(199, 'x') + "\n" + std::string(51, 'x') + "\n" +
                                  "ana - Logged OUT at 14:09:00 06/12/2026\n" + texts::pauseShown()}));
    // Viewing the log leaves its bytes, CR included, as they were.
    EXPECT_EQ(readWorkBytes("cashier_logs.txt"), log);
}

} // namespace
