// Records, the fixed global tables and the three store files.
#pragma once

#include <cstdio>

constexpr int MAX_PRODUCTS = 100;
constexpr int MAX_CART_ITEMS = 100;
constexpr int MAX_CASHIERS = 50;
constexpr int MAX_ADMINS = 5;

struct Product {
    char barcode[50];
    char name[30];
    float price;
    int stock;
};

struct Cashier {
    char username[20];
    char password[20];
};

struct Admin {
    char username[50];
    char password[50];
    int isMaster;
};

struct CartItem {
    Product* product; // a slot of `products`, never a copy
    int quantity;
};

extern Product products[MAX_PRODUCTS];
extern int productCount;
extern CartItem cart[MAX_CART_ITEMS];
extern int cartCount;
extern Cashier cashiers[MAX_CASHIERS];
extern int cashierCount;
extern Admin admins[MAX_ADMINS];
extern int adminCount;
extern int cashierLoggedIn;
extern char currentCashier[20];

// Each save says so on the console when the file could not be written and
// answers whether it was, so that no caller reports a lost change as done.
void loadProducts();
bool saveProducts();
void loadCashiers();
bool saveCashiers();
void loadAdmins();
bool saveAdmins();

// The file-level halves of the operations above, for any open stream.
void readProducts(FILE* in);
void readCashiers(FILE* in);
void readAdmins(FILE* in);
void writeProducts(FILE* out);
void writeCashiers(FILE* out);
void writeAdmins(FILE* out);

// Replaces `fileName` in the working folder as one step: the records go to a
// temporary file beside it, which is flushed, synced and renamed over it, so a
// crash or a failed write leaves the old file whole. False when anything failed.
bool replaceFileAtomically(const char* fileName, void (*write)(FILE*));

// Creates `fileName` for writing only when no such file exists yet; `exists`
// tells a file already there apart from other failures.
FILE* createNewFile(const char* fileName, bool& exists);

// Empties every table and resets the logged-in cashier (program start state).
void resetStore();
