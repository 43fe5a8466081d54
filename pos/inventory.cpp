/*
 * Keeps the in-memory product table. It checks typed names and barcodes, looks products up by
 * barcode, and adds, restocks, deletes and lists products. Adding and deleting both end in
 * saveProducts(). A new product also starts barcode-image generation through the outside commands,
 * and a deletion is passed to followProductRemoval with its old slot.
 */
#include "inventory.h"

#include "commands.h"
#include "console.h"
#include "sale.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Accepts only ASCII letters, digits and spaces. An empty name passes here, so callers check for
// emptiness themselves.
bool isValidProductName(const char* name)
{
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!ok)
            return false;
    }
    return true;
}

// The comma test runs first, so "a,b/c" is reported as HasComma. Slashes, backslashes and the
// names "." and ".." give LeavesFolder, because the barcode becomes part of the image file's path.
BarcodeCheck checkNewBarcode(const char* barcode)
{
    if (std::strchr(barcode, ','))
        return BarcodeCheck::HasComma;
    if (std::strchr(barcode, '/') || std::strchr(barcode, '\\') || std::strcmp(barcode, ".") == 0 ||
        std::strcmp(barcode, "..") == 0)
        return BarcodeCheck::LeavesFolder;
    return BarcodeCheck::Ok;
}

// Linear search that returns the first slot whose barcode matches exactly, or nullptr.
Product* findProduct(const char* barcode)
{
    for (int i = 0; i < productCount; ++i) {
        if (std::strcmp(products[i].barcode, barcode) == 0)
            return &products[i];
    }
    return nullptr;
}

void generateBarcode(const char* barcode)
{
    int status = commandStartBarcodeGenerator(barcode);
    if (status == 0)
        std::printf("\xE2\x9C\x85 Barcode generated: %s\n", barcodeImagePath(barcode).c_str());
    else
        std::printf("\xE2\x9D\x8C Failed to generate barcode for %s\n", barcode);
}

void addOrUpdateProduct()
{
    char barcode[50];
    std::printf("Enter barcode: ");
    readWord(barcode, 49);
    consumeChar();
    switch (checkNewBarcode(barcode)) {
    case BarcodeCheck::HasComma:
        std::printf("\xE2\x9D\x8C Invalid barcode! Commas are not allowed.\n");
        return;
    case BarcodeCheck::LeavesFolder:
        std::printf("\xE2\x9D\x8C Invalid barcode! Slashes are not allowed, and \".\" or \"..\" cannot be a barcode.\n");
        return;
    case BarcodeCheck::Ok:
        break;
    }
    // The limit applies only to new barcodes, so an existing product can still be restocked when
    // the table is full.
    if (!findProduct(barcode) && productCount >= MAX_PRODUCTS) {
        std::printf("\xE2\x9D\x8C Cannot add more products! (Maximum %d)\n", MAX_PRODUCTS);
        return;
    }

    char name[LINE_BUFFER_SIZE];
    for (;;) {
        std::printf("Enter name (Letters/Numbers only): ");
        readLine(name);
        if (name[0] == '\0') {
            std::printf("Name cannot be empty.\n");
            continue;
        }
        if (!isValidProductName(name)) {
            std::printf("\xE2\x9D\x8C Invalid name! Special characters are not allowed.\n");
            continue;
        }
        break;
    }

    // Name and price are asked for either way, but only a new product stores them; an existing
    // product keeps its own and only gains stock.
    float price = 0.0f;
    int amount = 0;
    std::printf("Enter price: ");
    readFloat(price);
    std::printf("Enter stock to add: ");
    readInt(amount);
    consumeChar();

    if (Product* existing = findProduct(barcode)) {
        // The sum is taken in long long so overflow is caught: stock INT_MAX plus 1 is refused and
        // nothing is saved. A negative amount lowers the stock.
        long long stock = static_cast<long long>(existing->stock) + amount;
        if (stock > INT_MAX || stock < INT_MIN) {
            std::printf("\xE2\x9D\x8C Stock out of range! Nothing changed.\n");
            return;
        }
        existing->stock = static_cast<int>(stock);
        std::printf("Existing product found! Stock updated.\n");
    } else {
        Product& added = products[productCount];
        // Clears any old contents of the slot before its fields are filled.
        added = Product{};
        std::snprintf(added.barcode, sizeof added.barcode, "%s", barcode);
        // Names longer than 29 characters are cut to 29.
        std::snprintf(added.name, sizeof added.name, "%.29s", name);
        added.price = price;
        added.stock = amount;
        ++productCount;
        std::printf("New product added successfully!\n");
        generateBarcode(barcode);
    }
    saveProducts();
}

void deleteProduct()
{
    char barcode[50];
    std::printf("Enter barcode of product to delete: ");
    readWord(barcode, 49);
    consumeChar();
    Product* found = findProduct(barcode);
    if (!found) {
        std::printf("Product not found!\n");
        return;
    }
    // The pointer difference gives the index, and the copy is taken before the shift below
    // overwrites that slot.
    int slot = static_cast<int>(found - products);
    const Product removed = *found;
    for (int i = slot; i < productCount - 1; ++i)
        products[i] = products[i + 1];
    --productCount;
    // The success message needs the save to work, but followProductRemoval is called with the old
    // slot and the removed copy either way.
    if (saveProducts())
        std::printf("Product deleted successfully!\n");
    followProductRemoval(slot, removed);
}

void viewProducts()
{
    if (productCount == 0) {
        std::printf("\nNo products found!\n");
        return;
    }
    std::printf("\n=== PRODUCT INVENTORY ===\n");
    std::printf("%-15s %-20s %-10s %-10s\n", "BARCODE", "NAME", "PRICE", "STOCK");
    std::printf("------------------------------------------------------------\n");
    for (int i = 0; i < productCount; ++i)
        std::printf("%-15s %-20s P%-9.2f %-10d\n", products[i].barcode, products[i].name,
                    static_cast<double>(products[i].price), products[i].stock);
}
