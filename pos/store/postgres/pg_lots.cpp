// Lots and the stock log on the PostgreSQL store. A delivery and a
// write-off are each one change under the store lock (applyChange: made
// once, even when it must be sent again after a lost connection), with the
// product's stock moved by the same amount in the same transaction. Lots and
// stock move by differences (quantity = quantity - n), never by values read
// earlier, so a sale made meanwhile at another counter is never undone; a
// difference that would take a lot below zero is refused by the table's
// CHECK and nothing is kept. As a sale does (pg_sale.cpp), each locks the
// product's row before it reads or changes the product's lots.
#include "store/postgres/pg_store.h"

#include "store/calendar_date.h"
#include "store/lot_rules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <tuple>

namespace pg_store {

// Dates as the text store writes them, whatever the session's DateStyle.
const char* const SELECT_LOTS = "SELECT barcode, code, to_char(expiry, 'YYYY-MM-DD'), quantity FROM lots";

} // namespace pg_store

namespace {

std::string text(long long value) { return std::to_string(value); }

bool lotOrder(const Lot& a, const Lot& b)
{
    return std::tie(a.barcode, a.expiry, a.code) < std::tie(b.barcode, b.expiry, b.code);
}

std::vector<pg_store::Statement> logAppend(const std::string& line)
{
    return {{"INSERT INTO stock_log (id, line) SELECT COALESCE(MAX(id), 0) + 1, $1 FROM stock_log", {line + "\n"}}};
}

bool lockHeld(std::string& why)
{
    if (pg_store::lockReady())
        return true;
    why = "the store's database cannot be reached";
    return false;
}

} // namespace

namespace pg_store {

// Ordered by the bytes of barcode, expiry date and code, as the text store
// orders them (the server's collation may order text otherwise).
bool lotsFromRows(const PgResult& rows, std::vector<Lot>& out, std::string& why)
{
    out.clear();
    for (int i = 0; i < rows.rows(); ++i) {
        Lot lot{rows.text(i, 0), rows.text(i, 1), rows.text(i, 2), static_cast<int>(rows.number(i, 3))};
        const long long quantity = rows.number(i, 3);
        if (lot.barcode.empty() || lot.barcode.size() >= sizeof(Product::barcode) || !validLotCode(lot.code) ||
            lot.expiry.size() != 10 || quantity < 0 || quantity > MAX_LOT_QUANTITY) {
            why = "lot \"" + lot.code + "\" of \"" + lot.barcode + "\" is not a lot record";
            return false;
        }
        out.push_back(std::move(lot));
    }
    std::sort(out.begin(), out.end(), lotOrder);
    return true;
}

bool takeLots(const PgResult& rows)
{
    std::string why = rows.error();
    std::vector<Lot> loaded;
    if (rows.ok() && lotsFromRows(rows, loaded, why)) {
        lots = std::move(loaded);
        return true;
    }
    std::printf("\xE2\x9D\x8C Cannot read the lots from the store's database: %s. Nothing was changed.\n",
                why.c_str());
    return false;
}

bool loadLots() { return lockReady() && takeLots(query(SELECT_LOTS)); }

bool receiveLot(const Lot& delivery, const std::string& logLine, std::string& why)
{
    // What the command checked already; the server would read other date forms too.
    if (delivery.quantity <= 0 || delivery.quantity > MAX_LOT_QUANTITY || !validLotCode(delivery.code) ||
        !isCalendarDate(delivery.expiry)) {
        why = "a lot of 1 to " + std::to_string(MAX_LOT_QUANTITY) +
              " units with a valid lot code and expiry date (YYYY-MM-DD) is needed";
        return false;
    }
    StoreLock lock;
    if (!lockHeld(why))
        return false;
    PgResult locked = query("SELECT stock FROM products WHERE barcode = $1 FOR UPDATE", {delivery.barcode});
    PgResult found = !locked.ok() ? std::move(locked)
                                  : query("SELECT p.stock, to_char(l.expiry, 'YYYY-MM-DD'), l.quantity,"
                                          " (SELECT count(*) FROM lots WHERE barcode = $1) FROM products p"
                                          " LEFT JOIN lots l ON l.barcode = p.barcode AND l.code = $2"
                                          " WHERE p.barcode = $1",
                                          {delivery.barcode, delivery.code});
    if (!found.ok()) {
        why = found.error();
        return false;
    }
    if (found.rows() == 0) {
        why = "no product has the barcode " + delivery.barcode;
        return false;
    }
    // A product's stock is its lots' sum from its first lot on: units it
    // holds already would be in no lot.
    if (found.number(0, 3) == 0 && found.number(0, 0) != 0) {
        why = delivery.barcode + " has a stock of " + found.text(0, 0) +
              " that is in no lot; set its stock to 0 in the menus (Add/Update Product) and receive those units as "
              "lots";
        return false;
    }
    const bool held = !found.isNull(0, 1);
    if (held && found.text(0, 1) != delivery.expiry) {
        why = "lot " + delivery.code + " of " + delivery.barcode + " is held with the expiry date " + found.text(0, 1);
        return false;
    }
    const long long lotUnits = found.number(0, 2) + delivery.quantity;
    if (lotUnits > MAX_LOT_QUANTITY || found.number(0, 0) + delivery.quantity > INT_MAX) {
        why = "that would put more than " + std::to_string(lotUnits > MAX_LOT_QUANTITY ? MAX_LOT_QUANTITY : INT_MAX) +
              " units in " + (lotUnits > MAX_LOT_QUANTITY ? "one lot" : "one product's stock");
        return false;
    }
    std::vector<Statement> change = logAppend(logLine);
    change.push_back({"UPDATE products SET stock = stock + $2 WHERE barcode = $1",
                      {delivery.barcode, text(delivery.quantity)}});
    if (held)
        change.push_back({"UPDATE lots SET quantity = quantity + $3 WHERE barcode = $1 AND code = $2",
                          {delivery.barcode, delivery.code, text(delivery.quantity)}});
    else
        change.push_back({"INSERT INTO lots (barcode, code, expiry, quantity) VALUES ($1, $2, CAST($3 AS DATE), $4)",
                          {delivery.barcode, delivery.code, delivery.expiry, text(delivery.quantity)}});
    if (!applyChange(change, why))
        return false;
    // The tables in memory as the change left them (the change is kept either way).
    if (loadProducts())
        loadLots();
    return true;
}

bool writeOffExpired(const std::string& today, const std::function<std::string(const Lot&)>& logLine,
                     std::vector<Lot>& writtenOff, std::string& why)
{
    writtenOff.clear();
    StoreLock lock;
    if (!lockHeld(why))
        return false;
    // Their products locked until the change commits: no sale takes from
    // their lots meanwhile. Deliveries wait for the store lock this holds.
    const std::string expiredLots = " WHERE expiry < CAST($1 AS DATE) AND quantity > 0";
    PgResult locked = query("SELECT stock FROM products WHERE barcode IN (SELECT barcode FROM lots" + expiredLots +
                                ") ORDER BY barcode FOR UPDATE",
                            {today});
    PgResult rows = !locked.ok() ? std::move(locked) : query(SELECT_LOTS + expiredLots, {today});
    std::vector<Lot> expired;
    if (!rows.ok() || !lotsFromRows(rows, expired, why)) {
        if (!rows.ok())
            why = rows.error();
        return false;
    }
    if (expired.empty())
        return true;
    std::vector<Statement> change;
    for (const Lot& lot : expired) {
        change.push_back({"UPDATE products SET stock = stock - $2 WHERE barcode = $1",
                          {lot.barcode, text(lot.quantity)}});
        change.push_back({"UPDATE lots SET quantity = quantity - $3 WHERE barcode = $1 AND code = $2",
                          {lot.barcode, lot.code, text(lot.quantity)}});
        for (Statement& line : logAppend(logLine(lot)))
            change.push_back(std::move(line));
    }
    if (!applyChange(change, why))
        return false;
    writtenOff = std::move(expired);
    if (loadProducts())
        loadLots();
    return true;
}

LogRead readStockLog(std::string& text)
{
    text.clear();
    PgResult rows = query("SELECT line FROM stock_log ORDER BY id");
    if (!rows.ok())
        return LogRead::Failed;
    for (int i = 0; i < rows.rows(); ++i)
        text += rows.text(i, 0);
    return rows.rows() == 0 ? LogRead::Missing : LogRead::Ok;
}

} // namespace pg_store
