// The product list kept by admins, and product lookup by barcode.
#pragma once

#include "store/store.h"

void addOrUpdateProduct();
void deleteProduct();
void viewProducts();
Product* findProduct(const char* barcode);
void generateBarcode(const char* barcode);

// Product names hold only ASCII letters, digits and blanks.
bool isValidProductName(const char* name);
// A barcode is stored as a field and names its image file: no comma, no
// slash of either kind, not "." or "..".
enum class BarcodeCheck { Ok, HasComma, LeavesFolder };
BarcodeCheck checkNewBarcode(const char* barcode);
