// Importing a text store. The rows go in as multi-row INSERTs of many rows
// each (one round trip per batch, not per row); then the transaction reads
// back what it wrote and compares it with what the text store holds before
// it commits, so a store that did not arrive whole is never left behind.
#include "store/postgres/pg_store_contents.h"

#include "store/postgres/pg_store.h"
#include "store/postgres/pg_transaction.h"
#include "store/store.h"
#include "store/text/journal.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Every value is passed to the server as text, so numbers are turned into their decimal digits.
std::string text(long long value) { return std::to_string(value); }

// Rows per INSERT: well under the protocol's 65,535 values, and big enough
// that a store of 100,000 sales takes a few hundred statements.
constexpr size_t ROWS_PER_INSERT = 1000;

// INSERT INTO `into` VALUES (...), ... for `rows` rows of `columns` values
// each, `valuesOf(row, out)` appending one row's values. False with the
// failed statement's result in `failure`.
bool insertRows(PgConnection& db, const std::string& into, size_t columns, size_t rows,
                const std::function<void(size_t row, std::vector<std::string>& out)>& valuesOf, PgResult& failure)
{
    // One vector is kept across batches and cleared for each one, so its storage is reused.
    std::vector<std::string> values;
    for (size_t first = 0; first < rows; first += ROWS_PER_INSERT) {
        // For example, 2,500 rows make three statements, of rows 0..999, 1000..1999 and
        // 2000..2499. No rows make no statement at all, and the answer is true.
        const size_t last = std::min(rows, first + ROWS_PER_INSERT);
        std::string sql = "INSERT INTO " + into + " VALUES ";
        values.clear();
        for (size_t row = first; row < last; ++row) {
            // The placeholders continue from the values already in the batch. With 2 columns, the
            // first row is ($1, $2) and the second ($3, $4).
            sql += row == first ? "(" : ", (";
            for (size_t k = 1; k <= columns; ++k) {
                sql += '$';
                sql += std::to_string(values.size() + k);
                sql += k < columns ? ", " : ")";
            }
            // The placeholders are written before `valuesOf` appends, so `valuesOf` must add
            // exactly `columns` values per row, or the numbering shifts.
            valuesOf(row, values);
        }
        // At 12 columns a batch carries 12,000 values, far below the limit. On failure the earlier
        // batches stay in the transaction, and the caller decides what happens to them.
        PgResult done = db.exec(sql, values);
        if (!done.ok()) {
            failure = std::move(done);
            return false;
        }
    }
    return true;
}

// The figures compared before COMMIT, in the order of FIGURES_SQL's columns.
const char* const FIGURE_NAMES[] = {
    "products",          "product prices", "stock",        "cashiers",        "admins",
    "log lines",         "log bytes",      "receipts",     "receipt bytes",   "sales",
    "sales total",       "taxable total",  "VAT total",    "cash total",      "change total",
    "sale lines",        "units sold",     "lines amount", "journal sales",   "highest receipt",
    "lots",              "lot units",      "stock log lines", "stock log bytes",
};
// It must have exactly as many columns as FIGURE_NAMES, in the same order, because
// `differenceFrom` pairs them by index. Sums use COALESCE so that an empty table gives 0 and not
// NULL.
const char* const FIGURES_SQL =
    "SELECT (SELECT count(*) FROM products), (SELECT COALESCE(sum(price), 0) FROM products),"
    " (SELECT COALESCE(sum(stock), 0) FROM products),"
    " (SELECT count(*) FROM cashiers), (SELECT count(*) FROM admins),"
    " (SELECT count(*) FROM activity_log), (SELECT COALESCE(sum(octet_length(line)), 0) FROM activity_log),"
    " (SELECT count(*) FROM receipts), (SELECT COALESCE(sum(octet_length(text)), 0) FROM receipts),"
    " (SELECT count(*) FROM sales), (SELECT COALESCE(sum(total), 0) FROM sales),"
    " (SELECT COALESCE(sum(taxable), 0) FROM sales), (SELECT COALESCE(sum(vat), 0) FROM sales),"
    " (SELECT COALESCE(sum(cash), 0) FROM sales), (SELECT COALESCE(sum(change_given), 0) FROM sales),"
    " (SELECT count(*) FROM sale_items), (SELECT COALESCE(sum(quantity), 0) FROM sale_items),"
    " (SELECT COALESCE(sum(amount), 0) FROM sale_items),"
    " (SELECT sales FROM store_head WHERE id = 1), (SELECT last_receipt FROM store_head WHERE id = 1),"
    " (SELECT count(*) FROM lots), (SELECT COALESCE(sum(quantity), 0) FROM lots),"
    " (SELECT count(*) FROM stock_log), (SELECT COALESCE(sum(octet_length(line)), 0) FROM stock_log)";
// Derived from the names, so the name list, FIGURES_SQL and `expectedFigures` must change
// together.
constexpr size_t FIGURES = sizeof FIGURE_NAMES / sizeof FIGURE_NAMES[0];

// The log as the lines it was appended in, each with its line end.
std::vector<std::string> logLines(const std::string& log)
{
    // Lines are split after each "\n", and a last line without one is kept as it is. For example,
    // "a\nb" gives "a\n" and "b", "a\n" gives one line, and "" gives none.
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find('\n', at);
        const size_t next = end == std::string::npos ? log.size() : end + 1;
        lines.push_back(log.substr(at, next - at));
        at = next;
    }
    return lines;
}

// The same figures, from what the text store holds and the receipts stored for it.
std::vector<long long> expectedFigures(const StoreContents& c, const std::vector<std::pair<int, std::string>>& receipts)
{
    // Every index must match the same column of FIGURES_SQL. The sums start at 0, as the COALESCEs
    // do in SQL.
    std::vector<long long> f(FIGURES, 0);
    f[0] = static_cast<long long>(c.products.size());
    for (const Product& p : c.products) {
        f[1] += p.price;
        f[2] += p.stock;
    }
    f[3] = static_cast<long long>(c.cashiers.size());
    f[4] = static_cast<long long>(c.admins.size());
    // The lines are counted the way they are inserted, one row per `logLines` entry, and the byte
    // count uses the log's own size.
    f[5] = static_cast<long long>(logLines(c.activityLog).size());
    f[6] = static_cast<long long>(c.activityLog.size());
    f[7] = static_cast<long long>(receipts.size());
    for (const auto& receipt : receipts)
        f[8] += static_cast<long long>(receipt.second.size());
    f[9] = static_cast<long long>(c.journal.sales.size());
    for (const JournalSale& sale : c.journal.sales) {
        f[10] += sale.total;
        f[11] += sale.taxable;
        f[12] += sale.vat;
        f[13] += sale.cash;
        f[14] += sale.change;
        f[15] += static_cast<long long>(sale.items.size());
        for (const JournalItem& item : sale.items) {
            f[16] += item.quantity;
            f[17] += item.amount;
        }
    }
    // store_head's sales count is expected to equal the number of journal sales that `insertStore`
    // writes there.
    f[18] = f[9];
    f[19] = highestJournalReceipt(c.journal);
    f[20] = static_cast<long long>(c.lots.size());
    for (const Lot& lot : c.lots)
        f[21] += lot.quantity;
    f[22] = static_cast<long long>(logLines(c.stockLog).size());
    f[23] = static_cast<long long>(c.stockLog.size());
    return f;
}

// Receipts for the journal's sales whose receipt file was gone: made again
// from the sale, as pos made them (a sale's row needs its receipt's).
std::vector<std::pair<int, std::string>> receiptsToStore(const StoreContents& c)
{
    // `binary_search` needs `numbers` in ascending order, so `c.receipts` is taken to be sorted by
    // receipt number.
    std::vector<std::pair<int, std::string>> receipts = c.receipts;
    std::vector<int> numbers;
    for (const auto& receipt : c.receipts)
        numbers.push_back(receipt.first);
    for (const JournalSale& sale : c.journal.sales) {
        // A sale whose receipt number is missing gets its text rebuilt by `receiptText`. A sale
        // whose number is present keeps the stored file's text.
        if (!std::binary_search(numbers.begin(), numbers.end(), sale.receipt))
            receipts.emplace_back(sale.receipt, receiptText(sale));
    }
    // Sorted by number (then text), so the receipts are inserted in ascending order.
    std::sort(receipts.begin(), receipts.end());
    return receipts;
}

bool insertStore(PgConnection& db, const StoreContents& c, const std::vector<std::pair<int, std::string>>& receipts,
                 PgResult& failure)
{
    using Values = std::vector<std::string>;
    // Positions and ids are numbered from 1: the row at index 0 gets 1.
    auto number = [](size_t i) { return text(static_cast<long long>(i + 1)); };
    const std::vector<std::string> log = logLines(c.activityLog);
    const std::vector<std::string> stockLog = logLines(c.stockLog);
    const std::vector<JournalSale>& sales = c.journal.sales;
    // Flattens every sale's items into one list, so they can be batched across sales. Each item
    // keeps a pointer into `sales`, which is valid while `c` lives.
    struct ItemAt {
        const JournalSale* sale;
        size_t seq; // the sale's, from 0
        size_t index;
    };
    std::vector<ItemAt> items;
    for (size_t s = 0; s < sales.size(); ++s) {
        for (size_t i = 0; i < sales[s].items.size(); ++i)
            items.push_back({&sales[s], s, i});
    }
    // The `&&` chain stops at the first failed table, leaving its result in `failure`. The order
    // puts receipts before sales and sales before their items.
    const bool inserted =
        insertRows(db, "products (position, barcode, name, price, stock)", 5, c.products.size(),
                   [&](size_t i, Values& out) {
                       const Product& p = c.products[i];
                       out.insert(out.end(), {number(i), p.barcode, p.name, text(p.price), text(p.stock)});
                   },
                   failure) &&
        insertRows(db, "cashiers (position, username, password)", 3, c.cashiers.size(),
                   [&](size_t i, Values& out) {
                       out.insert(out.end(), {number(i), c.cashiers[i].username, c.cashiers[i].password});
                   },
                   failure) &&
        insertRows(db, "admins (position, username, password, is_master)", 4, c.admins.size(),
                   [&](size_t i, Values& out) {
                       const Admin& a = c.admins[i];
                       out.insert(out.end(), {number(i), a.username, a.password, text(a.isMaster)});
                   },
                   failure) &&
        insertRows(db, "activity_log (id, line)", 2, log.size(),
                   [&](size_t i, Values& out) { out.insert(out.end(), {number(i), log[i]}); }, failure) &&
        insertRows(db, "lots (barcode, code, expiry, quantity)", 4, c.lots.size(),
                   [&](size_t i, Values& out) {
                       const Lot& lot = c.lots[i];
                       out.insert(out.end(), {lot.barcode, lot.code, lot.expiry, text(lot.quantity)});
                   },
                   failure) &&
        insertRows(db, "stock_log (id, line)", 2, stockLog.size(),
                   [&](size_t i, Values& out) { out.insert(out.end(), {number(i), stockLog[i]}); }, failure) &&
        insertRows(db, "receipts (number, text)", 2, receipts.size(),
                   [&](size_t i, Values& out) {
                       out.insert(out.end(), {text(receipts[i].first), receipts[i].second});
                   },
                   failure) &&
        insertRows(db,
                   "sales (seq, receipt, change_id, line, sold_at, sold_on, cashier, total, taxable, vat, cash,"
                   " change_given)",
                   12, sales.size(),
                   [&](size_t i, Values& out) {
                       const JournalSale& s = sales[i];
                       // Each sale gets the change id "import-<receipt>". Its raw journal line is
                       // kept at the same index, and sold_on is the first 10 characters of its
                       // time.
                       out.insert(out.end(), {number(i), text(s.receipt), "import-" + text(s.receipt),
                                              c.journalLines[i], s.time, s.time.substr(0, 10), s.cashier,
                                              text(s.total), text(s.taxable), text(s.vat), text(s.cash),
                                              text(s.change)});
                   },
                   failure) &&
        insertRows(db, "sale_items (receipt, line_no, barcode, name, quantity, unit_price, amount, seq, sold_on)", 9,
                   items.size(),
                   [&](size_t i, Values& out) {
                       // The item's line number is its index within the sale, from 1, and its seq
                       // is the sale's position, from 1.
                       const JournalSale& sale = *items[i].sale;
                       const JournalItem& item = sale.items[items[i].index];
                       out.insert(out.end(), {text(sale.receipt), number(items[i].index), item.barcode, item.name,
                                              text(item.quantity), text(item.unitPrice), text(item.amount),
                                              number(items[i].seq), sale.time.substr(0, 10)});
                   },
                   failure);
    // With no sales the head row is left as it was. Otherwise it records the sale count, the last
    // journal line and the highest receipt number.
    if (!inserted || sales.empty())
        return inserted;
    failure = db.exec("UPDATE store_head SET sales = $1, last_line = $2, last_receipt = $3 WHERE id = 1",
                      {text(static_cast<long long>(sales.size())), c.journalLines.back(),
                       text(highestJournalReceipt(c.journal))});
    return failure.ok();
}

// Empty when the database now holds what `c` holds; otherwise what differs.
std::string differenceFrom(PgConnection& db, const StoreContents& c,
                           const std::vector<std::pair<int, std::string>>& receipts, PgResult& failure)
{
    // On a failed query the text answer is "", so callers must test `failure.ok()` first. An empty
    // answer alone does not mean a match.
    failure = db.exec(FIGURES_SQL);
    if (!failure.ok())
        return "";
    const std::vector<long long> figures = expectedFigures(c, receipts);
    for (size_t i = 0; i < FIGURES; ++i) {
        // `number` turns NULL into 0, so a missing head row compares as 0. The first figure that
        // differs is reported by name, with both values.
        if (failure.number(0, static_cast<int>(i)) != figures[i])
            return std::string(FIGURE_NAMES[i]) + ": the database holds " + failure.text(0, static_cast<int>(i)) +
                   ", the text store " + std::to_string(figures[i]);
    }
    // Equal counts and sums can still hide reordered or changed lines, so the journal text itself
    // is compared, line for line in seq order.
    failure = db.exec("SELECT line FROM sales ORDER BY seq");
    if (!failure.ok())
        return "";
    std::string journal, original;
    for (int i = 0; i < failure.rows(); ++i)
        journal += failure.text(i, 0) + "\n";
    for (const std::string& line : c.journalLines)
        original += line + "\n";
    if (journal != original)
        return "the journal read back is not the text store's journal";
    // The read-back journal must also parse without a broken line, as `readDatabaseStore` will
    // later parse it.
    const JournalRead read = readJournal(journal);
    if (read.brokenLine != 0)
        return "the journal read back is broken at line " + std::to_string(read.brokenLine) + ": " + read.why;
    return "";
}

PgResult countStore(PgConnection& db)
{
    return db.exec(
        "SELECT (SELECT count(*) FROM products), (SELECT count(*) FROM cashiers), (SELECT count(*) FROM admins),"
        " (SELECT count(*) FROM activity_log), (SELECT count(*) FROM receipts), (SELECT count(*) FROM sales),"
        " (SELECT count(*) FROM lots), (SELECT count(*) FROM stock_log)");
}

// Lists the non-zero counts by name, for example "3 products, 120 sales". It is empty when all
// eight tables are empty. The names must follow `countStore`'s column order.
std::string whatIsIn(const PgResult& counts)
{
    const char* const names[] = {"products", "cashiers", "admins", "log lines",
                                 "receipts", "sales",    "lots",   "stock log lines"};
    std::string held;
    for (int i = 0; i < 8; ++i) {
        if (counts.number(0, i) != 0)
            held += (held.empty() ? "" : ", ") + counts.text(0, i) + " " + names[i];
    }
    return held;
}

} // namespace

// Lots are summed per barcode, so lots A:3 and A:2 must match a stock of 5. Products without lots
// are not checked. Each matched barcode is erased, so whatever is left belongs to no product, and
// the first such barcode is named.
std::string lotsDisagreement(const StoreContents& contents)
{
    std::map<std::string, long long> lotUnits;
    for (const Lot& lot : contents.lots)
        lotUnits[lot.barcode] += lot.quantity;
    for (const Product& product : contents.products) {
        auto units = lotUnits.find(product.barcode);
        if (units == lotUnits.end())
            continue;
        if (units->second != product.stock)
            return std::string("product ") + product.barcode + " has a stock of " + std::to_string(product.stock) +
                   " but its lots hold " + std::to_string(units->second) + " units";
        lotUnits.erase(units);
    }
    if (!lotUnits.empty())
        return "lots are held for " + lotUnits.begin()->first + ", which is no product";
    return "";
}

bool describeDatabaseStore(PgConnection& connection, std::string& held, std::string& why)
{
    PgResult counts = countStore(connection);
    if (!counts.ok()) {
        why = counts.error();
        return false;
    }
    held = whatIsIn(counts);
    return true;
}

// Checks that the lots agree before any connection work, so a bad text store never opens a
// transaction.
ImportOutcome importStore(PgConnection& connection, const StoreContents& contents, std::string& why)
{
    why = lotsDisagreement(contents);
    if (!why.empty())
        return ImportOutcome::Failed;
    // The receipts and the import id are made once, outside the body, so each run of the body
    // inserts the same rows and the same id.
    const std::vector<std::pair<int, std::string>> receipts = receiptsToStore(contents);
    const std::string importId = "import-" + pg_store::newChangeId();
    ImportOutcome outcome = ImportOutcome::Failed;
    std::string found;
    auto body = [&](PgConnection& db) -> TxBodyResult {
        // Clears what an earlier run of the body may have left, so `found` reflects only this run.
        found.clear();
        // Both locks (every other change takes the first, a sale the second) keep the
        // counters and a second import out until this one is done.
        for (const char* lock : {"SELECT id FROM store_lock WHERE id = 1 FOR UPDATE",
                                 "SELECT sales FROM store_head WHERE id = 1 FOR UPDATE"}) {
            PgResult locked = db.exec(lock);
            if (!locked.ok())
                return {TxEnd::Failed, std::move(locked)};
        }
        // Counted after both locks are held, so no other change can fill a table between this
        // check and the inserts.
        PgResult counts = countStore(db);
        if (!counts.ok())
            return {TxEnd::Failed, std::move(counts)};
        found = whatIsIn(counts);
        // Abandon rather than Failed: the database answered and nothing is wrong with it, but the
        // store must not be merged into existing data.
        if (!found.empty()) {
            outcome = ImportOutcome::NotEmpty;
            return {TxEnd::Abandon, {}};
        }
        PgResult done;
        if (!insertStore(db, contents, receipts, done))
            return {TxEnd::Failed, std::move(done)};
        // A mismatch is found by reading inside the same transaction, so abandoning leaves nothing
        // of the import behind.
        found = differenceFrom(db, contents, receipts, done);
        if (!done.ok())
            return {TxEnd::Failed, std::move(done)};
        if (!found.empty())
            return {TxEnd::Abandon, {}};
        // This marker is written in the same transaction, so it exists exactly when the import was
        // committed.
        PgResult noted = db.exec("INSERT INTO applied_changes (id) VALUES ($1)", {importId});
        if (!noted.ok())
            return {TxEnd::Failed, std::move(noted)};
        outcome = ImportOutcome::Imported;
        return {TxEnd::Commit, {}};
    };
    TxOptions options;
    // Answers whether the commit took effect by looking for this import's id in applied_changes.
    // It returns false only when that query itself fails.
    options.wasCommitted = [&](PgConnection& db, bool& committed) {
        PgResult seen = db.exec("SELECT 1 FROM applied_changes WHERE id = $1", {importId});
        committed = seen.rows() > 0;
        return seen.ok();
    };
    const TxOutcome result = runTransaction(connection, body, why, options);
    if (result == TxOutcome::Committed) {
        // The tables went from empty to whole at once: the planner learns
        // their sizes now rather than when autovacuum comes round, or the
        // first reports on the new store are planned for empty tables.
        // (Only a help: the store is imported whether or not it runs.)
        connection.exec("ANALYZE sales, sale_items, receipts");
        return ImportOutcome::Imported;
    }
    // `outcome` tells the two abandon cases apart. It is NotEmpty only from the emptiness check,
    // and a mismatch leaves it at Failed.
    if (result == TxOutcome::Abandoned) {
        why = outcome == ImportOutcome::NotEmpty
                  ? "the database's store is not empty (it holds " + found + ")"
                  : "the store read back before it was kept did not match the text store (" + found +
                        "); nothing was kept";
        return outcome == ImportOutcome::NotEmpty ? ImportOutcome::NotEmpty : ImportOutcome::Failed;
    }
    return ImportOutcome::Failed;
}
