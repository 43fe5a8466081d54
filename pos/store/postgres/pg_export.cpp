// Reading the database's whole store back as the text store's value, in one
// read-only snapshot, so that sales made meanwhile at the counters are in
// it whole or not at all.
#include "store/postgres/pg_store_contents.h"

#include "store/postgres/pg_store.h"
#include "store/text/journal.h"

#include <cstdio>

namespace {

// Copies `value` into a record's text field; false when it does not fit
// (the text store could not hold it).
template <size_t N>
bool copyField(char (&field)[N], const std::string& value)
{
    // An empty value, one that leaves no room for the terminating NUL (size >= N), or one holding
    // a NUL is refused. For example, a 20-byte name does not fit a char[20].
    if (value.empty() || value.size() >= N || value.find('\0') != std::string::npos)
        return false;
    std::snprintf(field, N, "%s", value.c_str());
    return true;
}

// Each query runs only while the previous one succeeded, and `rows` is reused. So the final
// `rows.ok()` reports the first failed statement, and its error becomes `why`. A row that does not
// fit returns at once with its own message.
bool readTables(PgConnection& db, StoreContents& c, std::string& why)
{
    PgResult rows = db.exec("SELECT barcode, name, price, stock FROM products ORDER BY position");
    for (int i = 0; rows.ok() && i < rows.rows(); ++i) {
        Product p{};
        if (!copyField(p.barcode, rows.text(i, 0)) || !copyField(p.name, rows.text(i, 1))) {
            why = "product \"" + rows.text(i, 0) + "\" does not fit products.txt";
            return false;
        }
        p.price = rows.number(i, 2);
        p.stock = static_cast<int>(rows.number(i, 3));
        c.products.push_back(p);
    }
    if (rows.ok())
        rows = db.exec("SELECT username, password FROM cashiers ORDER BY position");
    for (int i = 0; rows.ok() && i < rows.rows(); ++i) {
        Cashier cashier{};
        if (!copyField(cashier.username, rows.text(i, 0)) || !copyField(cashier.password, rows.text(i, 1))) {
            why = "cashier \"" + rows.text(i, 0) + "\" does not fit cashiers.txt";
            return false;
        }
        c.cashiers.push_back(cashier);
    }
    if (rows.ok())
        rows = db.exec("SELECT username, password, is_master FROM admins ORDER BY position");
    for (int i = 0; rows.ok() && i < rows.rows(); ++i) {
        Admin admin{};
        if (!copyField(admin.username, rows.text(i, 0)) || !copyField(admin.password, rows.text(i, 1))) {
            why = "admin \"" + rows.text(i, 0) + "\" does not fit admins.txt";
            return false;
        }
        // The flag is read as a whole number, and NULL gives 0.
        admin.isMaster = static_cast<int>(rows.number(i, 2));
        c.admins.push_back(admin);
    }
    if (!rows.ok())
        why = rows.error();
    return rows.ok();
}

bool readLots(PgConnection& db, StoreContents& c, std::string& why)
{
    // The lots come through the same query and row reader that pg_store uses.
    PgResult rows = db.exec(pg_store::SELECT_LOTS);
    if (rows.ok() && !pg_store::lotsFromRows(rows, c.lots, why))
        return false;
    if (rows.ok())
        rows = db.exec("SELECT line FROM stock_log ORDER BY id");
    // The lines are joined with nothing in between: each stored line keeps its own line end, as
    // the import stores them, so the log comes back byte for byte.
    for (int i = 0; rows.ok() && i < rows.rows(); ++i)
        c.stockLog += rows.text(i, 0);
    if (!rows.ok())
        why = rows.error();
    return rows.ok();
}

bool readRecords(PgConnection& db, StoreContents& c, std::string& why)
{
    PgResult rows = db.exec("SELECT line FROM activity_log ORDER BY id");
    for (int i = 0; rows.ok() && i < rows.rows(); ++i)
        c.activityLog += rows.text(i, 0);
    if (rows.ok())
        rows = db.exec("SELECT number, text FROM receipts ORDER BY number");
    for (int i = 0; rows.ok() && i < rows.rows(); ++i)
        c.receipts.emplace_back(static_cast<int>(rows.number(i, 0)), rows.text(i, 1));
    if (rows.ok())
        rows = db.exec("SELECT line FROM sales ORDER BY seq");
    if (!rows.ok()) {
        why = rows.error();
        return false;
    }
    std::string journal;
    // The journal lines are stored without line ends. Each gets "\n" back, so `readJournal` parses
    // the same text the import compared against.
    c.journalLines.reserve(static_cast<size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        c.journalLines.push_back(rows.text(i, 0));
        journal += c.journalLines.back() + "\n";
    }
    c.journal = readJournal(journal);
    return true;
}

} // namespace

// All three readers run inside one transaction, and each stops the chain at its first failure.
bool readDatabaseStore(PgConnection& connection, StoreContents& contents, std::string& why)
{
    // Starts from empty, so nothing from an earlier read of `contents` is mixed into this one.
    contents = StoreContents{};
    // REPEATABLE READ makes every SELECT below see the same snapshot, so the tables agree with one
    // another even while sales go on.
    PgResult begin = connection.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (!begin.ok()) {
        why = begin.error();
        return false;
    }
    const bool read = readTables(connection, contents, why) && readLots(connection, contents, why) &&
                      readRecords(connection, contents, why);
    // The transaction only read, so ending it either way changes no data, and the answer rests on
    // `read` alone.
    connection.exec(read ? "COMMIT" : "ROLLBACK");
    return read;
}
