// What the store keeps: the records of the three store files with their
// fixed tables, and the record of one sale.
#pragma once

#include "shop/money.h"

#include <string>
#include <vector>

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

extern Product products[MAX_PRODUCTS];
extern int productCount;
extern Cashier cashiers[MAX_CASHIERS];
extern int cashierCount;
extern Admin admins[MAX_ADMINS];
extern int adminCount;
extern int cashierLoggedIn;
extern char currentCashier[20];

// One delivery of a product kept apart: its lot code, its expiry date and
// the units of it still on hand. A lot is expired from the day after its
// expiry date: on that date itself it may still be sold.
struct Lot {
    std::string barcode;
    std::string code;   // as the supplier prints it on the box
    std::string expiry; // YYYY-MM-DD
    int quantity = 0;
};
extern std::vector<Lot> lots;

// The units one sale line took from one lot.
struct LotTaken {
    std::string code;
    std::string expiry;
    int quantity = 0;
};

// One line of a sale as it was charged.
struct JournalItem {
    std::string barcode;
    std::string name;
    int quantity = 0;
    Centavos unitPrice = 0;
    Centavos amount = 0;
    // For a product kept in lots: the lots the units came from, first
    // expiring first (their quantities add up to `quantity`). Empty for a
    // product without lots.
    std::vector<LotTaken> lots;
};

// One sale: what its journal line holds and its receipt shows.
struct JournalSale {
    int receipt = 0;
    std::string time; // local time, ISO 8601 with offset: 2026-12-06T14:16:09+08:00
    std::string cashier;
    std::vector<JournalItem> items;
    Centavos total = 0, taxable = 0, vat = 0, cash = 0, change = 0;
};

// The local time `when` (seconds since 1970) as a sale's `time` holds it.
std::string journalTime(long long when);

// What a journal holds: every sale up to the first line that breaks the
// chain or cannot be read (`brokenLine`, counted from 1; 0 when intact).
struct JournalRead {
    std::vector<JournalSale> sales;
    std::vector<std::string> hashes; // each sale's line hash (its "hash" field), in order
    int brokenLine = 0;
    std::string why;
};
