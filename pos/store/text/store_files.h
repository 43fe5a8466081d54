// Records, the fixed global tables and the three store files.
#pragma once

#include "shop/money.h"

#include <cstdio>
#include <string>

constexpr int MAX_PRODUCTS = 100;
constexpr int MAX_CART_ITEMS = 100;
constexpr int MAX_CASHIERS = 50;
constexpr int MAX_ADMINS = 5;

struct Product {
    char barcode[50];
    char name[30];
    Centavos price; // exact centavos: what the list shows is what is charged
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
    char barcode[50]; // the line's key: the slot is found again after a reload
    char name[30];    // as the cashier saw it, for the notice when the product is gone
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

// Loads fill a table only when its whole file could be read. A missing file
// means an empty table (admins: the default master admin); a file that exists
// but cannot be read, or holds a line that is not a record, is never taken
// for empty: the load says which file and line on the console, leaves the
// table and the file as they are and answers false.
bool loadProducts();
bool loadCashiers();
// `createMissing`: a missing admins.txt is written with the default master
// admin; otherwise that admin is only kept in memory.
bool loadAdmins(bool createMissing = true);
// All three, as the other counters on this folder left them.
bool reloadStore();

// Each save says so on the console when the file could not be written and
// answers whether it was, so that no caller reports a lost change as done.
bool saveProducts();
bool saveCashiers();
bool saveAdmins();

// Replaces `fileName` in the working folder as one step: the content goes to
// a new temporary file of a unique name beside it, which is flushed, synced
// and renamed over it; the folder is synced after. A crash or a failed write
// leaves the old file whole. `secret` files are created readable by their
// owner only. False when anything failed.
bool replaceFileAtomically(const char* fileName, const std::string& content, bool secret);

// Writes all of `content` to `fd`, going on after interrupted or short
// writes. False when the descriptor refuses it.
bool writeAllTo(int fd, const std::string& content);

// Creates `fileName` for writing only when no file, folder or link of that
// name exists; `exists` tells that case apart from other failures.
FILE* createNewFile(const char* fileName, bool& exists);

// Empties every table and resets the logged-in cashier (program start state).
void resetStore();
