/*
 * Edits the product table from the console: adding a product or stock, deleting a product, listing
 * the table and starting barcode image generation. Inputs are read and checked before any lock is
 * taken. Each change then takes a StoreLock, reloads the store, calls followProductChanges, edits
 * the in-memory products array and saves it. When saving fails, the store is reloaded so that
 * memory matches the files again.
 */
#include "shop/inventory.h"

#include "outside/commands.h"
#include "console/console.h"
#include "shop/lots.h"
#include "shop/sale.h"
#include "store/store.h"

#include <climits>
#include <cstdio>
#include <cstring>

bool isValidProductName(const char* name)
{
    // Only ASCII letters, digits and spaces pass. An empty name passes here and is refused by the
    // caller.
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!ok)
            return false;
    }
    return true;
}

BarcodeCheck checkNewBarcode(const char* barcode)
{
    if (std::strchr(barcode, ','))
        return BarcodeCheck::HasComma;
    // Refusing slashes and the names "." and ".." keeps a barcode one plain path component, which
    // matters because barcodeImagePath builds a path from it.
    if (std::strchr(barcode, '/') || std::strchr(barcode, '\\') || std::strcmp(barcode, ".") == 0 ||
        std::strcmp(barcode, "..") == 0)
        return BarcodeCheck::LeavesFolder;
    return BarcodeCheck::Ok;
}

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
    bool clean = readWord(barcode, 49);
    consumeChar();
    if (!clean) {
        refuseNulInput();
        return;
    }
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
    if (!refreshStore())
        return;
    // An existing barcode can always be updated; only a new one needs a free row. This check is
    // repeated under the lock.
    if (!findProduct(barcode) && productCount >= MAX_PRODUCTS) {
        std::printf("\xE2\x9D\x8C Cannot add more products! (Maximum %d)\n", MAX_PRODUCTS);
        return;
    }

    // A name and a price are asked for every barcode but used only when the product is new.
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

    char priceText[100];
    int amount = 0;
    std::printf("Enter price: ");
    // Price and stock are both read before either is judged, so a bad price still consumes the
    // stock answer.
    bool priceFits = readWholeWord(priceText, sizeof priceText - 1);
    std::printf("Enter stock to add: ");
    IntRead stockRead = readInt(amount);
    consumeChar();
    Centavos price = 0;
    // A price is accepted from minus to plus MAX_PRICE_CENTAVOS, as the message states.
    if (!priceFits || !parseAmount(priceText, true, MAX_PRICE_CENTAVOS, price)) {
        std::printf("\xE2\x9D\x8C Invalid price! Enter an amount from -%s to %s. Nothing changed.\n",
                    formatAmount(MAX_PRICE_CENTAVOS).c_str(), formatAmount(MAX_PRICE_CENTAVOS).c_str());
        return;
    }
    if (stockRead == IntRead::OutOfRange) {
        std::printf("\xE2\x9D\x8C Stock out of range! Nothing changed.\n");
        return;
    }

    bool added = false;
    {
        StoreLock lock;
        if (!reloadStore())
            return;
        followProductChanges(false);
        if (Product* existing = findProduct(barcode)) {
            // A product kept in lots has their sum as its stock: its units
            // come and go with its lots only.
            if (keptInLots(barcode) && amount != 0) {
                std::printf("\xE2\x9D\x8C %s is kept in lots: its stock changes only with them (pos stock receive, "
                            "pos stock write-off-expired). Nothing changed.\n",
                            existing->name);
                return;
            }
            // The sum is taken in long long, so an int overflow is caught instead of wrapping. A
            // negative amount can lower the stock, down to INT_MIN.
            long long stock = static_cast<long long>(existing->stock) + amount;
            if (stock > INT_MAX || stock < INT_MIN) {
                std::printf("\xE2\x9D\x8C Stock out of range! Nothing changed.\n");
                return;
            }
            existing->stock = static_cast<int>(stock);
        } else {
            if (productCount >= MAX_PRODUCTS) {
                std::printf("\xE2\x9D\x8C Cannot add more products! (Maximum %d)\n", MAX_PRODUCTS);
                return;
            }
            Product& product = products[productCount];
            product = Product{};
            std::snprintf(product.barcode, sizeof product.barcode, "%s", barcode);
            // The name is cut to 29 characters.
            std::snprintf(product.name, sizeof product.name, "%.29s", name);
            product.price = price;
            product.stock = amount;
            ++productCount;
            added = true;
        }
        if (!saveProducts()) {
            reloadStore(); // back to what the folder holds
            followProductChanges(false);
            return;
        }
    }
    if (added) {
        std::printf("New product added successfully!\n");
        // The barcode image is made only for new products, after the lock is released.
        generateBarcode(barcode);
    } else {
        std::printf("Existing product found! Stock updated.\n");
    }
}

void deleteProduct()
{
    char barcode[50];
    std::printf("Enter barcode of product to delete: ");
    readWord(barcode, 49);
    consumeChar();
    StoreLock lock;
    if (!reloadStore())
        return;
    followProductChanges(false);
    Product* found = findProduct(barcode);
    if (!found) {
        std::printf("Product not found!\n");
        return;
    }
    // Units on hand in lots would leave the stock unaccounted for; empty
    // lots go with the product (the store drops them).
    if (const LotUnits units = lotUnitsOf(found->barcode, localToday()); units.inDate + units.expired > 0) {
        std::printf("\xE2\x9D\x8C %s still holds %d units in lots: sell them or write them off first. Nothing "
                    "changed.\n",
                    found->name, units.inDate + units.expired);
        return;
    }
    int slot = static_cast<int>(found - products);
    // Rows after the deleted one move down one place, keeping the table dense.
    for (int i = slot; i < productCount - 1; ++i)
        products[i] = products[i + 1];
    --productCount;
    if (!saveProducts()) {
        reloadStore();
        followProductChanges(false);
        return;
    }
    std::printf("Product deleted successfully!\n");
    // Passed true only here, after a deletion has been saved.
    followProductChanges(true);
}

void viewProducts()
{
    if (!refreshStore())
        return;
    if (productCount == 0) {
        std::printf("\nNo products found!\n");
        return;
    }
    std::printf("\n=== PRODUCT INVENTORY ===\n");
    std::printf("%-15s %-20s %-10s %-10s\n", "BARCODE", "NAME", "PRICE", "STOCK");
    std::printf("------------------------------------------------------------\n");
    for (int i = 0; i < productCount; ++i)
        std::printf("%-15s %-20s P%-9s %-10d\n", products[i].barcode, products[i].name,
                    formatAmount(products[i].price).c_str(), products[i].stock);
}
