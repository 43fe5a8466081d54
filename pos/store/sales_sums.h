// The sums of the owner's report over a range of days: per day, per cashier
// and per product, and the whole. The text store adds them up from the
// journal's sales; the database store has its server add them up.
// Sums are kept in 128 bits: no journal, however long, makes them wrap.
#pragma once

#include "store/records.h"

#include <map>
#include <string>
#include <vector>

__extension__ typedef __int128 ReportSum;

struct SalesSums {
    struct Row {
        long long sales = 0;
        ReportSum gross = 0, taxable = 0, vat = 0;
        bool operator==(const Row&) const = default;
    };
    struct ProductRow {
        std::string name; // as its latest sale in the range names it
        ReportSum quantity = 0, amount = 0;
        bool operator==(const ProductRow&) const = default;
    };
    std::map<std::string, Row> byDay;     // YYYY-MM-DD
    std::map<std::string, Row> byCashier; // user name
    std::map<std::string, ProductRow> byProduct; // barcode
    Row all;
};

// The sums of `sales` from `from` to `to` (YYYY-MM-DD, both included).
SalesSums sumJournalSales(const std::vector<JournalSale>& sales, const std::string& from, const std::string& to);
// Adds one sale, whatever its day, to `sums`.
void addSale(SalesSums& sums, const JournalSale& sale);
