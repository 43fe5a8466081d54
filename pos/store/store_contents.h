// A whole store as one value: what `pos db import` copies from the folder's
// text files into a database, and `pos db export` writes back out as text
// files. Everything a store keeps is here, each in the form its file holds.
#pragma once

#include "store/records.h"

#include <string>
#include <utility>
#include <vector>

struct StoreContents {
    std::vector<Product> products;
    std::vector<Cashier> cashiers;
    // Empty when the store has no admin table yet: it then starts with the
    // default master admin, which is not stored until pos first starts.
    std::vector<Admin> admins;
    std::string activityLog; // the whole log, each line with its line end
    std::vector<Lot> lots;   // by barcode, expiry date, code
    std::string stockLog;    // the whole stock log, each line with its line end
    std::vector<std::pair<int, std::string>> receipts; // number and exact text, by number
    std::vector<std::string> journalLines;             // as the journal holds them, without line ends
    JournalRead journal;                               // the same lines read: sales, hashes, chain
};

// The highest receipt number of the journal's sales (0 when none).
int highestJournalReceipt(const JournalRead& journal);

// What the store holds, for the owner: "3 products, 2 cashiers, 1 admins,
// 12 log lines, 5 receipts, 5 sales" (empty tables left out; "nothing").
std::string contentsSummary(const StoreContents& contents);
