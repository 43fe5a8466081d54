/*
 * Builds and checks the store's tables in PostgreSQL. migrations() holds one list of SQL
 * statements for each schema version. readSchemaState compares the highest version recorded in
 * schema_migrations with SCHEMA_VERSION. setUpSchema runs, in a single transaction, every list
 * after the recorded version and records each version as it finishes it. schemaProblem turns a
 * state that open cannot work with into a message, using the version readSchemaState gave.
 */
#include "store/postgres/pg_schema.h"

#include "store/postgres/pg_transaction.h"

#include <vector>

namespace {

// Migration N is MIGRATIONS[N - 1]. Only plain SQL that PostgreSQL-compatible
// distributed engines also take: no sequences relied on for order, no
// triggers, no advisory locks.
const std::vector<std::vector<const char*>>& migrations()
{
    // Built once, on the first call. setUpSchema reads index step - 1 for every step up to
    // SCHEMA_VERSION, so there must be exactly SCHEMA_VERSION lists here: a new version needs a
    // new list appended and the constant raised with it.
    static const std::vector<std::vector<const char*>> steps = {
        {
            "CREATE TABLE store_head ("
            " id INT PRIMARY KEY CHECK (id = 1),"
            " sales BIGINT NOT NULL,"
            " last_line TEXT NOT NULL,"
            " last_receipt INT NOT NULL)",
            "INSERT INTO store_head (id, sales, last_line, last_receipt) VALUES (1, 0, '', 0)",
            "CREATE TABLE store_lock (id INT PRIMARY KEY CHECK (id = 1))",
            "INSERT INTO store_lock (id) VALUES (1)",
            "CREATE TABLE products ("
            " position BIGINT PRIMARY KEY,"
            " barcode TEXT NOT NULL UNIQUE,"
            " name TEXT NOT NULL,"
            " price BIGINT NOT NULL,"
            " stock INT NOT NULL)",
            "CREATE TABLE cashiers (position BIGINT PRIMARY KEY, username TEXT NOT NULL, password TEXT NOT NULL)",
            "CREATE TABLE admins ("
            " position BIGINT PRIMARY KEY, username TEXT NOT NULL, password TEXT NOT NULL, is_master INT NOT NULL)",
            "CREATE TABLE activity_log (id BIGINT PRIMARY KEY, line TEXT NOT NULL)",
            "CREATE TABLE receipts (number INT PRIMARY KEY CHECK (number > 0), text TEXT NOT NULL)",
            "CREATE TABLE sales ("
            " seq BIGINT PRIMARY KEY,"
            " receipt INT NOT NULL UNIQUE REFERENCES receipts (number),"
            " change_id TEXT NOT NULL UNIQUE,"
            " line TEXT NOT NULL,"
            " sold_at TEXT NOT NULL,"
            " sold_on DATE NOT NULL,"
            " cashier TEXT NOT NULL,"
            " total BIGINT NOT NULL,"
            " taxable BIGINT NOT NULL,"
            " vat BIGINT NOT NULL,"
            " cash BIGINT NOT NULL,"
            " change_given BIGINT NOT NULL)",
            "CREATE INDEX sales_sold_on ON sales (sold_on)",
            "CREATE TABLE sale_items ("
            " receipt INT NOT NULL REFERENCES sales (receipt),"
            " line_no INT NOT NULL,"
            " barcode TEXT NOT NULL,"
            " name TEXT NOT NULL,"
            " quantity INT NOT NULL,"
            " unit_price BIGINT NOT NULL,"
            " amount BIGINT NOT NULL,"
            " PRIMARY KEY (receipt, line_no))",
            // Changes other than sales leave their id here, so that one
            // retried after a lost connection is found, not made twice.
            "CREATE TABLE applied_changes (id TEXT PRIMARY KEY)",
        },
        {
            // A lot is never taken below zero: a sale's or a write-off's
            // update that would is refused by the database, not committed.
            "CREATE TABLE lots ("
            " barcode TEXT NOT NULL,"
            " code TEXT NOT NULL,"
            " expiry DATE NOT NULL,"
            " quantity INT NOT NULL CHECK (quantity >= 0),"
            " PRIMARY KEY (barcode, code))",
            "CREATE TABLE stock_log (id BIGINT PRIMARY KEY, line TEXT NOT NULL)",
            // Each sale line carries its sale's place in the journal and
            // day, so that the report's product sums read sale_items alone
            // (joined to the wide sales rows they took most of the report's
            // time). Lines already recorded take them from their sale.
            "ALTER TABLE sale_items ADD COLUMN seq BIGINT, ADD COLUMN sold_on DATE",
            "UPDATE sale_items SET seq = s.seq, sold_on = s.sold_on FROM sales s WHERE s.receipt = sale_items.receipt",
            "ALTER TABLE sale_items ALTER COLUMN seq SET NOT NULL, ALTER COLUMN sold_on SET NOT NULL",
            "CREATE INDEX sale_items_sold_on ON sale_items (sold_on)",
        },
    };
    return steps;
}

// Returns false only when the lookup itself fails, with the reason in why; otherwise it sets
// exists. Only current_schema() is searched, so a schema_migrations table in another schema is not
// counted.
bool migrationTableExists(PgConnection& connection, bool& exists, std::string& why)
{
    PgResult found = connection.exec("SELECT 1 FROM information_schema.tables"
                                     " WHERE table_schema = current_schema() AND table_name = 'schema_migrations'");
    if (!found.ok()) {
        why = found.error();
        return false;
    }
    exists = found.rows() > 0;
    return true;
}

} // namespace

SchemaState readSchemaState(PgConnection& connection, int& version, std::string& why)
{
    // Set before anything is read, so Missing and Failed both report version 0.
    version = 0;
    bool exists = false;
    if (!migrationTableExists(connection, exists, why))
        return SchemaState::Failed;
    if (!exists)
        return SchemaState::Missing;
    // COALESCE gives 0 when the table exists but holds no rows. That is what setUpSchema sees
    // right after creating the table, and it reads as Older, so every migration then runs.
    PgResult highest = connection.exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (!highest.ok()) {
        why = highest.error();
        return SchemaState::Failed;
    }
    version = static_cast<int>(highest.number(0, 0));
    // With SCHEMA_VERSION 2, a recorded 3 gives Newer, 1 gives Older and 2 gives Current.
    if (version > SCHEMA_VERSION)
        return SchemaState::Newer;
    return version < SCHEMA_VERSION ? SchemaState::Older : SchemaState::Current;
}

SchemaSetUp setUpSchema(PgConnection& connection, int& version, std::string& why, int* from)
{
    // Stays Refused unless the transaction body sets it. The body leaves it unset only for a Newer
    // store, with the reason in why.
    SchemaSetUp answer = SchemaSetUp::Refused;
    const TxOutcome outcome = runTransaction(
        connection,
        [&](PgConnection& db) -> TxBodyResult {
            // Two `pos db init` at once: the second waits here, then finds the first's work.
            PgResult made = db.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
                                    " version INT PRIMARY KEY, applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
            if (!made.ok())
                return {TxEnd::Failed, std::move(made)};
            // Locks every version row already recorded, so no other setup can record versions
            // alongside this one until this transaction ends.
            PgResult locked = db.exec("SELECT version FROM schema_migrations FOR UPDATE");
            if (!locked.ok())
                return {TxEnd::Failed, std::move(locked)};
            std::string unused;
            const SchemaState state = readSchemaState(db, version, unused);
            // Nothing to run: the transaction ends with Abandon rather than Commit.
            if (state == SchemaState::Current) {
                answer = SchemaSetUp::AlreadyCurrent;
                return {TxEnd::Abandon, {}};
            }
            if (state == SchemaState::Newer) {
                why = schemaProblem(state, version);
                return {TxEnd::Abandon, {}};
            }
            // Runs only the versions that are missing, in order. A store at version 1 gets only
            // step 2: lots, stock_log and the sale_items backfill. An empty store gets steps 1 and
            // 2. Every statement and version row is in the same transaction, so a failure anywhere
            // leaves neither the tables nor the version rows.
            for (int step = version + 1; step <= SCHEMA_VERSION; ++step) {
                for (const char* sql : migrations()[static_cast<size_t>(step - 1)]) {
                    PgResult done = db.exec(sql);
                    if (!done.ok())
                        return {TxEnd::Failed, std::move(done)};
                }
                PgResult noted = db.exec("INSERT INTO schema_migrations (version) VALUES ($1)", {std::to_string(step)});
                if (!noted.ok())
                    return {TxEnd::Failed, std::move(noted)};
            }
            // Must come before version is overwritten below, or from would report the new version
            // instead of the old one.
            if (from)
                *from = version;
            // Version 0 means the database held no store, so the schema was made from nothing.
            answer = version == 0 ? SchemaSetUp::Created : SchemaSetUp::Migrated;
            version = SCHEMA_VERSION;
            return {TxEnd::Commit, {}};
        },
        why);
    // A failed transaction overrides whatever the body set. After Abandon, answer is
    // AlreadyCurrent or Refused.
    if (outcome == TxOutcome::Failed)
        return SchemaSetUp::Refused;
    return answer;
}

std::string schemaProblem(SchemaState state, int version)
{
    switch (state) {
    case SchemaState::Missing:
        return "the database holds no store yet: run \"pos db init\" in this folder first";
    case SchemaState::Older:
        return "the database's store is of schema version " + std::to_string(version) +
               ", older than this program's " + std::to_string(SCHEMA_VERSION) + ": run \"pos db init\" to bring it up to date";
    case SchemaState::Newer:
        return "the database's store is of schema version " + std::to_string(version) +
               ", newer than this program knows (" + std::to_string(SCHEMA_VERSION) +
               "): use the newer pos that made it";
    // Current and Failed have no message here: the caller already holds the reason for Failed in
    // why.
    default: return "";
    }
}
