/*
 * Lot-based stock queries over the global `lots` and `products` tables: the units in date per
 * product, the lots holding units up to a given expiry day with each lot's current price and
 * value, that list as a table or as CSV, and the stock log lines of deliveries and write-offs.
 * Expiry is judged by lotExpired against a YYYY-MM-DD day, which unitsForSale takes from
 * localToday.
 */
#include "shop/lots.h"

#include "shop/sales_csv.h"
#include "store/calendar_date.h"
#include "store/lot_rules.h"
#include "store/text/store_lines.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>

namespace {

Centavos saturatedSum(Centavos a, Centavos b)
{
    Centavos sum = 0;
    // On overflow the sum sticks at LLONG_MAX, so the table's total cannot wrap.
    return __builtin_add_overflow(a, b, &sum) ? LLONG_MAX : sum;
}

std::string logLine(const std::string& admin, const char* action, const Lot& lot, const std::string& reason)
{
    StockLogEntry entry;
    // Stamped with the current time, not a time passed in.
    entry.time = journalTime(static_cast<long long>(std::time(nullptr)));
    entry.admin = admin;
    entry.action = action;
    entry.lot = lot;
    entry.reason = reason;
    return stockLogLine(entry);
}

} // namespace

std::string localToday()
{
#ifdef ORVA_FAULT_POINTS
    // Only a build with ORVA_FAULT_POINTS reads POS_TODAY, and only a valid calendar date is
    // taken; otherwise the local clock decides.
    if (const char* fixed = std::getenv("POS_TODAY"); fixed && isCalendarDate(fixed))
        return fixed;
#endif
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

bool keptInLots(const char* barcode)
{
    // Any lot with the barcode counts, even one holding 0 units.
    return std::any_of(lots.begin(), lots.end(), [&](const Lot& lot) { return lot.barcode == barcode; });
}

LotUnits lotUnitsOf(const char* barcode, const std::string& today)
{
    long long inDate = 0, expired = 0;
    for (const Lot& lot : lots) {
        if (lot.barcode != barcode)
            continue;
        (lotExpired(lot.expiry, today) ? expired : inDate) += lot.quantity;
    }
    // Summed in long long and clamped to INT_MAX, so many large lots cannot overflow the int
    // fields.
    return {static_cast<int>(std::min<long long>(inDate, INT_MAX)),
            static_cast<int>(std::min<long long>(expired, INT_MAX))};
}

int unitsForSale(const Product& product)
{
    // Reads today's date on every call.
    return keptInLots(product.barcode) ? lotUnitsOf(product.barcode, localToday()).inDate : product.stock;
}

std::vector<LotOnHand> lotsExpiringBy(const std::string& lastDay, const std::string& today)
{
    std::vector<LotOnHand> rows;
    for (const Lot& lot : lots) {
        // Expiry dates compare as YYYY-MM-DD strings; lots with no units are left out.
        if (lot.quantity <= 0 || lot.expiry > lastDay)
            continue;
        LotOnHand row;
        row.lot = lot;
        row.expired = lotExpired(lot.expiry, today);
        for (int i = 0; i < productCount; ++i) {
            // With no matching product the name stays "" and the price 0, so the value is 0; if
            // several match, the last one wins.
            if (lot.barcode == products[i].barcode) {
                row.name = products[i].name;
                row.price = products[i].price;
            }
        }
        row.value = lot.quantity * row.price; // at most 10^6 units of at most 10^9 centavos
        rows.push_back(row);
    }
    // Ties on expiry fall to barcode, then lot code, so the order does not depend on the order of
    // `lots`.
    std::sort(rows.begin(), rows.end(), [](const LotOnHand& a, const LotOnHand& b) {
        return std::tie(a.lot.expiry, a.lot.barcode, a.lot.code) < std::tie(b.lot.expiry, b.lot.barcode, b.lot.code);
    });
    return rows;
}

std::string lotsTable(const std::vector<LotOnHand>& rows)
{
    std::string text;
    // Each line is formatted into 256 bytes; snprintf cuts a longer line short.
    char line[256];
    // The unnamed second column carries "EXPIRED" on rows past their date.
    std::snprintf(line, sizeof line, "%-10s  %-8s  %-15s  %-29s  %-12s %8s %14s %16s\n", "EXPIRY", "", "BARCODE",
                  "NAME", "LOT", "QTY", "PRICE", "VALUE");
    text += line;
    Centavos total = 0;
    long long units = 0;
    for (const LotOnHand& row : rows) {
        std::snprintf(line, sizeof line, "%-10s  %-8s  %-15s  %-29s  %-12s %8d %14s %16s\n", row.lot.expiry.c_str(),
                      row.expired ? "EXPIRED" : "", row.lot.barcode.c_str(), row.name.c_str(), row.lot.code.c_str(),
                      row.lot.quantity, formatAmount(row.price).c_str(), formatAmount(row.value).c_str());
        text += line;
        total = saturatedSum(total, row.value);
        units += row.lot.quantity;
    }
    // "lot" takes an "s" for any count but one, so zero rows print "0 lots".
    std::snprintf(line, sizeof line, "%zu lot%s, %lld units, value P%s\n", rows.size(), rows.size() == 1 ? "" : "s",
                  units, formatAmount(total).c_str());
    return text + line;
}

std::string lotsCsv(const std::vector<LotOnHand>& rows)
{
    std::string csv = "expiry,status,barcode,name,lot,quantity,price,value\r\n";
    for (const LotOnHand& row : rows) {
        // Text cells go through csvTextCell; expiry and amounts are written as they are.
        csv += row.lot.expiry + "," + (row.expired ? "expired" : "in date") + "," + csvTextCell(row.lot.barcode) +
               "," + csvTextCell(row.name) + "," + csvTextCell(row.lot.code) + "," +
               std::to_string(row.lot.quantity) + "," + formatAmount(row.price) + "," + formatAmount(row.value) +
               "\r\n";
    }
    return csv;
}

std::string receivedLogLine(const std::string& admin, const Lot& lot) { return logLine(admin, "received", lot, ""); }

std::string writtenOffLogLine(const std::string& admin, const Lot& lot)
{
    // A write-off's reason names the lot's expiry; a delivery's reason is empty.
    return logLine(admin, "written-off", lot, "expired on " + lot.expiry);
}
