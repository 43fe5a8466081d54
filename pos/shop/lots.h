// Lots as the pharmacy sees them: today's date, the units of a product that
// may still be sold, and the lists of what expires (the stock commands and
// the report's morning list).
#pragma once

#include "store/store.h"

#include <string>
#include <vector>

// The local date, YYYY-MM-DD. A test build takes POS_TODAY instead when it
// is set, so that tests can stand on any day.
std::string localToday();

// Whether the product is kept in lots (`lots` holds at least one of its
// lots, even an empty one).
bool keptInLots(const char* barcode);

// The product's units in lots in date and expired on `today`.
struct LotUnits {
    int inDate = 0;
    int expired = 0;
};
LotUnits lotUnitsOf(const char* barcode, const std::string& today);

// What of the product may be sold today: its stock, or for a product kept
// in lots the units of its lots in date.
int unitsForSale(const Product& product);

// A lot that still holds units, with its product's name and current price.
struct LotOnHand {
    Lot lot;
    std::string name;    // "" when the product is gone
    Centavos price = 0;  // per unit, now
    Centavos value = 0;  // quantity x price
    bool expired = false;
};

// The lots holding units that expire on or before `lastDay`, expired ones
// included, earliest expiry first (then barcode, code).
std::vector<LotOnHand> lotsExpiringBy(const std::string& lastDay, const std::string& today);

// The lots as a table (one line a lot, then the total value), and as CSV
// for a spreadsheet (header row, rows with CR LF, as the sales CSV).
std::string lotsTable(const std::vector<LotOnHand>& rows);
std::string lotsCsv(const std::vector<LotOnHand>& rows);

// The stock log line of a delivery or a write-off made now by `admin`.
std::string receivedLogLine(const std::string& admin, const Lot& lot);
std::string writtenOffLogLine(const std::string& admin, const Lot& lot);
