/*
 * Runs the store's calls against PostgreSQL through one connection shared by the whole process,
 * kept in file-scope state. StoreLock nesting is counted in lockDepth. Only the outermost
 * lockStore begins a transaction and locks store_lock's row. Loads read the tables in that
 * transaction when it is open and copy them into the program's arrays only when every row fits.
 * Saves become statements that applyChange commits with a change id, either inside the lock's
 * transaction or in a retried transaction of their own, and the lock is then taken again. open
 * must succeed before any other call, since each of them dereferences db.
 */
#include "store/postgres/pg_store.h"

#include "store/default_admin.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_transaction.h"
#include "store/text/journal.h"
#include "store/text/store_files.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

// Null until open succeeds, and again after close.
std::unique_ptr<PgConnection> db;
// Number of lockStore calls not yet matched by unlockStore. Only the step from 0 to 1 takes the
// lock, and only the step from 1 to 0 ends it.
int lockDepth = 0;
// Set when the lock could not be had in the current StoreLock. Loads and saves refuse until the
// outermost unlockStore clears it.
bool lockRefused = false;
bool lockOpen = false; // the lock's transaction is open on the connection

// The products as last read from or written to the database: a save writes
// the difference between this and the shop's table.
std::vector<Product> storedProducts;

const char* const TAKE_STORE_LOCK = "SELECT id FROM store_lock WHERE id = 1 FOR UPDATE";

void sayCannotReach(const std::string& why)
{
    std::printf("\xE2\x9D\x8C Cannot reach the store's database: %s. Nothing was changed.\n", why.c_str());
}

void sayCannotRead(const char* what, const std::string& why)
{
    std::printf("\xE2\x9D\x8C Cannot read the %s from the store's database: %s. Nothing was changed.\n", what,
                why.c_str());
}

// BEGIN and store_lock's row, with the bounded retries.
bool takeLock(std::string& why)
{
    // BEGIN and the lock statement go in one round trip. A lost connection is opened again before
    // each attempt.
    for (int attempt = 1; attempt <= PG_ATTEMPTS; ++attempt) {
        waitBeforeAttempt(attempt);
        if (!db->connected() && !db->connect(why))
            continue;
        std::vector<PgResult> answers = db->execAll({{"BEGIN", {}}, {TAKE_STORE_LOCK, {}}});
        // Takes BEGIN's result when BEGIN failed, else the lock's result, so why always holds the
        // first failure.
        PgResult locked = std::move(answers[answers[0].ok() ? 1 : 0]);
        if (locked.ok()) {
            lockOpen = true;
            return true;
        }
        why = locked.error();
        // Ends whatever transaction BEGIN opened before the next attempt, or before giving up on
        // an error that retrying cannot cure.
        db->exec("ROLLBACK");
        if (!isRetryable(locked))
            return false;
        if (!db->connected())
            db->disconnect();
    }
    return false;
}

// A statement that only reads: in the lock's transaction when one is open
// (a failure there ends it), else on its own, again after a lost connection.
PgResult readOnly(const std::string& sql, const std::vector<std::string>& values = {})
{
    // Inside the lock's transaction there is no retry. A failed statement aborts the transaction,
    // so it is rolled back and marked closed, and lockLost takes the lock again before the next
    // load.
    if (lockOpen) {
        PgResult result = db->exec(sql, values);
        if (!result.ok()) {
            db->exec("ROLLBACK");
            lockOpen = false;
        }
        return result;
    }
    PgResult result;
    // On its own, the statement is tried up to PG_ATTEMPTS times. result keeps the last failure,
    // and a failed connect is wrapped as a PgResult carrying the reason.
    for (int attempt = 1; attempt <= PG_ATTEMPTS; ++attempt) {
        waitBeforeAttempt(attempt);
        std::string why;
        if (!db->connected() && !db->connect(why)) {
            result = PgResult(nullptr, why);
            continue;
        }
        result = db->exec(sql, values);
        if (result.ok() || !isRetryable(result))
            return result;
    }
    return result;
}

// Under a StoreLock a load needs the lock's transaction: one that a failed
// statement ended is taken again; a lock that cannot be taken refuses the
// load, so nothing is read for a change, or changed, without the lock.
bool lockLost()
{
    // Without a StoreLock, reads go ahead without it.
    if (lockDepth == 0)
        return false;
    if (lockRefused)
        return true;
    if (!lockOpen) {
        std::string why;
        if (!takeLock(why)) {
            lockRefused = true;
            sayCannotReach(why);
            return true;
        }
    }
    return false;
}

template <size_t N>
bool fits(const std::string& text, const char (&)[N])
{
    // The size must be less than N to leave room for the terminating NUL: a 32-byte field takes at
    // most 31 characters. An embedded NUL is refused because snprintf would cut the text there.
    return text.size() < N && text.find('\0') == std::string::npos;
}

std::string text(long long value) { return std::to_string(value); }

bool sameProduct(const Product& a, const Product& b)
{
    // Stock is left out here because it is saved separately, as a difference.
    return std::strcmp(a.name, b.name) == 0 && a.price == b.price;
}

std::vector<pg_store::Statement> productChanges()
{
    // Compares storedProducts with the products array by barcode. For example, stored stock 10 and
    // current stock 7 give stock + -3, so a sale at another counter that took the row to 9 leaves
    // 6. Products already stored keep their position, so reordering the array alone changes
    // nothing in the database.
    std::vector<pg_store::Statement> changes;
    std::map<std::string, const Product*> now;
    for (int i = 0; i < productCount; ++i)
        now[products[i].barcode] = &products[i];
    std::map<std::string, const Product*> before;
    for (const Product& product : storedProducts) {
        before[product.barcode] = &product;
        if (!now.count(product.barcode)) {
            // Its lots go with it (their units were its stock), after its
            // row, locked first as every change of a product's lots does.
            changes.push_back({"DELETE FROM products WHERE barcode = $1", {product.barcode}});
            changes.push_back({"DELETE FROM lots WHERE barcode = $1", {product.barcode}});
        }
    }
    for (int i = 0; i < productCount; ++i) {
        const Product& product = products[i];
        auto found = before.find(product.barcode);
        if (found == before.end()) {
            // Position is worked out inside the statement as the highest plus one, so a new
            // product always goes last.
            changes.push_back({"INSERT INTO products (position, barcode, name, price, stock)"
                               " SELECT COALESCE(MAX(position), 0) + 1, $1, $2, $3, $4 FROM products",
                               {product.barcode, product.name, text(product.price), text(product.stock)}});
            continue;
        }
        if (!sameProduct(product, *found->second))
            changes.push_back({"UPDATE products SET name = $2, price = $3 WHERE barcode = $1",
                               {product.barcode, product.name, text(product.price)}});
        if (product.stock != found->second->stock)
            changes.push_back({"UPDATE products SET stock = stock + $2 WHERE barcode = $1",
                               {product.barcode, text(static_cast<long long>(product.stock) - found->second->stock)}});
    }
    return changes;
}

bool saveChange(const std::vector<pg_store::Statement>& statements, const char* failure)
{
    std::string why;
    // Under a refused lock nothing is sent: only the caller's failure message is printed.
    if (lockDepth > 0 && lockRefused) {
        std::printf("%s\n", failure);
        return false;
    }
    if (pg_store::applyChange(statements, why))
        return true;
    std::printf("\xE2\x9D\x8C The store's database did not take the change: %s.\n%s\n", why.c_str(), failure);
    return false;
}

} // namespace

namespace pg_store {

std::unique_ptr<PgConnection> connectTo(const StoreConfig& config, std::string& why)
{
    bool hasPassword = false;
    if (!conninfoHasPassword(config.database, hasPassword, why)) {
        why = std::string(STORE_CONFIG_FILE) + ": the database setting cannot be read: " + why;
        return nullptr;
    }
#ifndef _WIN32
    // Refused when any group or other permission bit is set, for example 0640 or 0604.
    if (hasPassword && (config.permissions & 077) != 0) {
        why = std::string(STORE_CONFIG_FILE) +
              " holds the database password and others can read it: make it readable by the store's account only "
              "(chmod 600 " + STORE_CONFIG_FILE + "), or keep the password in ~/.pgpass";
        return nullptr;
    }
#endif
    auto connection = std::make_unique<PgConnection>(config.database);
    if (!connection->connect(why)) {
        why = "cannot connect to the database that " + std::string(STORE_CONFIG_FILE) + " names: " + why;
        return nullptr;
    }
    return connection;
}

bool open(const StoreConfig& config, std::string& why)
{
    // Drops any earlier connection and loaded tables first, so a failed open leaves the store
    // closed rather than half-open.
    close();
    std::unique_ptr<PgConnection> connection = connectTo(config, why);
    if (!connection)
        return false;
    int version = 0;
    const SchemaState state = readSchemaState(*connection, version, why);
    if (state == SchemaState::Failed)
        return false;
    if (state != SchemaState::Current) {
        why = schemaProblem(state, version);
        return false;
    }
    // The connection is kept only for a store whose schema is exactly current.
    db = std::move(connection);
    return true;
}

void close()
{
    db.reset();
    lots.clear();
    lockDepth = 0;
    lockRefused = false;
    lockOpen = false;
    storedProducts.clear();
}

PgConnection& connection() { return *db; }

PgResult query(const std::string& sql, const std::vector<std::string>& values) { return readOnly(sql, values); }

bool lockReady() { return !lockLost(); }

void lockStore()
{
    if (lockDepth++ != 0)
        return;
    std::string why;
    // The failure is recorded rather than returned: callers learn of it through lockTaken,
    // lockReady or a refused load or save.
    lockRefused = !takeLock(why);
    if (lockRefused)
        sayCannotReach(why);
}

void unlockStore()
{
    if (--lockDepth != 0)
        return;
    // The lock's transaction only read (each save committed on its own):
    // rolling it back ends it without waiting for the server's disk, which a
    // COMMIT of its row lock would.
    if (lockOpen)
        db->exec("ROLLBACK");
    // Cleared so the next outermost StoreLock tries to take the lock afresh.
    lockOpen = false;
    lockRefused = false;
}

bool lockTaken() { return !lockRefused; }

void pauseLock()
{
    if (lockDepth > 0 && lockOpen) {
        db->exec("ROLLBACK");
        lockOpen = false;
    }
}

void resumeLock()
{
    std::string why;
    // Does nothing outside a StoreLock, after a refusal, or while the transaction is still open.
    if (lockDepth > 0 && !lockRefused && !lockOpen && !takeLock(why)) {
        lockRefused = true;
        sayCannotReach(why);
    }
}

std::string newChangeId()
{
    // Drawn from the system each time: a generator seeded once would give a
    // process made by fork() the same ids as its parent.
    std::random_device random;
    char id[40];
    // Four 32-bit draws at 8 hex digits each make 32 digits, plus the NUL, which fits in 40 bytes.
    std::snprintf(id, sizeof id, "%08x%08x%08x%08x", random(), random(), random(), random());
    return id;
}

bool applyChange(const std::vector<Statement>& statements, std::string& why)
{
    const std::string id = newChangeId();
    // The change, the note of its id and the COMMIT go in one round trip.
    std::vector<Statement> change = statements;
    // Because this row commits in the same transaction as the change, wasCommitted can later tell
    // whether a COMMIT whose answer was lost actually took effect.
    change.push_back({"INSERT INTO applied_changes (id) VALUES ($1)", {id}});
    TxOptions options;
    // Reports committed when the id is found. It returns false only when the lookup itself fails.
    options.wasCommitted = [&](PgConnection& connection, bool& committed) {
        PgResult found = connection.exec("SELECT 1 FROM applied_changes WHERE id = $1", {id});
        committed = found.rows() > 0;
        return found.ok();
    };
    if (lockOpen) {
        // The lock's own transaction: what was read under it is what the change is made on.
        std::vector<Statement> withCommit = change;
        withCommit.push_back({"COMMIT", {}});
        std::vector<PgResult> answers = db->execAll(withCommit);
        // The COMMIT ends the lock's transaction, and so does a failure, so it is closed either
        // way.
        lockOpen = false;
        const PgResult* failure = nullptr;
        // The first failure is the cause; later statements fail only because the transaction was
        // already aborted.
        for (const PgResult& answer : answers) {
            if (!answer.ok() && !failure)
                failure = &answer;
        }
        if (!failure) {
            resumeLock();
            return true;
        }
        why = failure->error();
        if (db->connected())
            db->exec("ROLLBACK"); // a statement before the COMMIT failed: the transaction is still open
        if (!isRetryable(*failure)) {
            resumeLock();
            return false;
        }
        // Lost on the way: the COMMIT may have been kept.
        options.mayBeCommitted = !db->connected();
        if (!db->connected())
            db->disconnect();
    }
    // Runs when no lock transaction was open, or when a retryable failure ended it. The change
    // runs in a transaction of its own that locks store_lock's row before it runs.
    const TxOutcome outcome = runTransaction(
        *db,
        [&](PgConnection& connection) -> TxBodyResult {
            PgResult locked = connection.exec(TAKE_STORE_LOCK);
            if (!locked.ok())
                return {TxEnd::Failed, std::move(locked)};
            return {TxEnd::Commit, {}, change};
        },
        why, options);
    resumeLock();
    return outcome == TxOutcome::Committed;
}

bool openStore()
{
    // The lock is held for the whole reload and released when lock leaves scope.
    StoreLock lock;
    return lock.held() && reloadStore();
}

} // namespace pg_store

namespace {

const char* const SELECT_PRODUCTS = "SELECT barcode, name, price, stock FROM products ORDER BY position";
const char* const SELECT_CASHIERS = "SELECT username, password FROM cashiers ORDER BY position";
const char* const SELECT_ADMINS = "SELECT username, password, is_master FROM admins ORDER BY position";

// Each table is taken only when all of it fits the program's records; else
// the table is left as it was and the reason printed.
bool takeProducts(const PgResult& rows)
{
    // All or none: rows are checked into loaded first, and the program's arrays are written only
    // after every row has passed.
    if (!rows.ok()) {
        sayCannotRead("products", rows.error());
        return false;
    }
    if (rows.rows() > MAX_PRODUCTS) {
        sayCannotRead("products", "more than " + std::to_string(MAX_PRODUCTS) + " products");
        return false;
    }
    std::vector<Product> loaded(static_cast<size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        Product& product = loaded[static_cast<size_t>(i)];
        const std::string barcode = rows.text(i, 0), name = rows.text(i, 1);
        const long long price = rows.number(i, 2);
        // A barcode or name that is empty or too long, or a price beyond plus or minus
        // MAX_PRICE_CENTAVOS, refuses the whole table.
        if (!fits(barcode, product.barcode) || !fits(name, product.name) || barcode.empty() || name.empty() ||
            price > MAX_PRICE_CENTAVOS || price < -MAX_PRICE_CENTAVOS) {
            sayCannotRead("products", "product \"" + barcode + "\" is not a product record");
            return false;
        }
        std::snprintf(product.barcode, sizeof product.barcode, "%s", barcode.c_str());
        std::snprintf(product.name, sizeof product.name, "%s", name.c_str());
        product.price = price;
        product.stock = static_cast<int>(rows.number(i, 3));
    }
    for (size_t i = 0; i < loaded.size(); ++i)
        products[i] = loaded[i];
    productCount = static_cast<int>(loaded.size());
    // Becomes the baseline that the next saveProducts compares against.
    storedProducts = std::move(loaded);
    return true;
}

bool takeCashiers(const PgResult& rows)
{
    if (!rows.ok() || rows.rows() > MAX_CASHIERS) {
        sayCannotRead("cashiers", rows.ok() ? "more than " + std::to_string(MAX_CASHIERS) + " cashiers" : rows.error());
        return false;
    }
    std::vector<Cashier> loaded(static_cast<size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        Cashier& cashier = loaded[static_cast<size_t>(i)];
        const std::string username = rows.text(i, 0), password = rows.text(i, 1);
        if (!fits(username, cashier.username) || !fits(password, cashier.password)) {
            sayCannotRead("cashiers", "cashier \"" + username + "\" is not a cashier record");
            return false;
        }
        std::snprintf(cashier.username, sizeof cashier.username, "%s", username.c_str());
        std::snprintf(cashier.password, sizeof cashier.password, "%s", password.c_str());
    }
    for (size_t i = 0; i < loaded.size(); ++i)
        cashiers[i] = loaded[i];
    cashierCount = static_cast<int>(loaded.size());
    return true;
}

bool takeAdmins(const PgResult& rows, bool createMissing)
{
    if (!rows.ok() || rows.rows() > MAX_ADMINS) {
        sayCannotRead("admins", rows.ok() ? "more than " + std::to_string(MAX_ADMINS) + " admins" : rows.error());
        return false;
    }
    std::vector<Admin> loaded(static_cast<size_t>(rows.rows()));
    for (int i = 0; i < rows.rows(); ++i) {
        Admin& admin = loaded[static_cast<size_t>(i)];
        const std::string username = rows.text(i, 0), password = rows.text(i, 1);
        if (!fits(username, admin.username) || !fits(password, admin.password)) {
            sayCannotRead("admins", "admin \"" + username + "\" is not an admin record");
            return false;
        }
        std::snprintf(admin.username, sizeof admin.username, "%s", username.c_str());
        std::snprintf(admin.password, sizeof admin.password, "%s", password.c_str());
        admin.isMaster = static_cast<int>(rows.number(i, 2));
    }
    // With no admin rows, the default master admin is used, and it is written to the database only
    // when createMissing is set.
    if (loaded.empty()) {
        // A store with no admin yet starts with the master admin, as a folder without admins.txt.
        admins[0] = defaultMasterAdmin();
        adminCount = 1;
        if (createMissing)
            pg_store::saveAdmins();
        return true;
    }
    for (size_t i = 0; i < loaded.size(); ++i)
        admins[i] = loaded[i];
    adminCount = static_cast<int>(loaded.size());
    return true;
}

} // namespace

namespace pg_store {

bool loadProducts() { return !lockLost() && takeProducts(readOnly(SELECT_PRODUCTS)); }
bool loadCashiers() { return !lockLost() && takeCashiers(readOnly(SELECT_CASHIERS)); }
bool loadAdmins(bool createMissing) { return !lockLost() && takeAdmins(readOnly(SELECT_ADMINS), createMissing); }

bool reloadStore()
{
    if (lockLost())
        return false;
    // With no lock transaction, each table is read by its own statement, and each is retried on
    // its own.
    if (!lockOpen) // no transaction to read the tables in: one after the other
        return loadProducts() && loadCashiers() && loadAdmins(true) && loadLots();
    // In the lock's transaction: the tables in one round trip.
    std::vector<PgResult> tables = db->execAll(
        {{SELECT_PRODUCTS, {}}, {SELECT_CASHIERS, {}}, {SELECT_ADMINS, {}}, {SELECT_LOTS, {}}});
    // The first failed table aborts the transaction, so it is rolled back. The take functions then
    // report their own failed table, and && stops at the first table that fails.
    for (const PgResult& table : tables) {
        if (!table.ok()) {
            db->exec("ROLLBACK");
            lockOpen = false;
            break;
        }
    }
    return takeProducts(tables[0]) && takeCashiers(tables[1]) && takeAdmins(tables[2], true) && takeLots(tables[3]);
}

bool saveProducts()
{
    if (!saveChange(productChanges(), "Error saving product data!"))
        return false;
    // The baseline moves only after the change was committed, so a failed save is compared against
    // the old rows next time.
    storedProducts.assign(products, products + productCount);
    return true;
}

bool saveCashiers()
{
    // The table is replaced whole: every row is deleted, then rows are inserted with positions 1
    // to n in array order.
    std::vector<Statement> statements{{"DELETE FROM cashiers", {}}};
    for (int i = 0; i < cashierCount; ++i)
        statements.push_back({"INSERT INTO cashiers (position, username, password) VALUES ($1, $2, $3)",
                              {text(i + 1), cashiers[i].username, cashiers[i].password}});
    return saveChange(statements, "Error saving cashier data!");
}

bool saveAdmins()
{
    std::vector<Statement> statements{{"DELETE FROM admins", {}}};
    for (int i = 0; i < adminCount; ++i)
        statements.push_back({"INSERT INTO admins (position, username, password, is_master) VALUES ($1, $2, $3, $4)",
                              {text(i + 1), admins[i].username, admins[i].password, text(admins[i].isMaster)}});
    return saveChange(statements, "Error saving admin data!");
}

void appendActivity(const std::string& line)
{
    std::string why;
    // The id is the highest plus one, worked out inside the change that applyChange makes under
    // store_lock's row.
    if (!applyChange({{"INSERT INTO activity_log (id, line) SELECT COALESCE(MAX(id), 0) + 1, $1 FROM activity_log",
                       {line}}},
                     why))
        std::printf("\xE2\x9D\x8C The activity log line could not be kept in the store's database: %s.\n",
                    why.c_str());
}

LogRead readActivityLog(std::string& text)
{
    text.clear();
    PgResult rows = readOnly("SELECT line FROM activity_log ORDER BY id");
    if (!rows.ok())
        return LogRead::Failed;
    for (int i = 0; i < rows.rows(); ++i)
        text += rows.text(i, 0);
    // An empty log is reported as Missing, the same as an absent log file in the text store.
    return rows.rows() == 0 ? LogRead::Missing : LogRead::Ok;
}

std::vector<int> storedReceiptNumbers()
{
    std::vector<int> numbers;
    // The numbers read beside the report's sums are used when present, which saves a query.
    if (takeEarlyReceiptNumbers(numbers))
        return numbers;
    PgResult rows = readOnly("SELECT number FROM receipts");
    if (!rows.ok())
        std::fprintf(stderr, "\xE2\x9D\x8C Cannot read the receipt numbers from the store's database: %s\n",
                     rows.error().c_str());
    for (int i = 0; i < rows.rows(); ++i)
        numbers.push_back(static_cast<int>(rows.number(i, 0)));
    return numbers;
}

} // namespace pg_store
