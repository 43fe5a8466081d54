// The store's tables in its database, and the migrations that make them.
//
// schema_migrations  one row per migration applied (version, when)
// store_head         one row (id 1): the journal's length, its last line and
//                    the highest receipt number given; each sale takes its row
//                    lock (SELECT ... FOR UPDATE), so sales are numbered and
//                    chained one at a time, in commit order
// store_lock         one row (id 1): the store lock (StoreLock) of every other
//                    change, taken FOR UPDATE
// products           position (list order), barcode (unique), name, price in
//                    centavos, stock
// cashiers, admins   position (list order) and the fields of their files
// activity_log       the cashier activity log, one row per line, in order of id
// receipts           every receipt's number and text
// sales              the sales journal in commit order (seq = 1, 2, ...):
//                    receipt number, the change id that made it (unique: a
//                    sale retried after a lost connection is found, not made
//                    twice), the journal line as the text journal holds it
//                    (chain included) and its fields for sums
// sale_items         each sale's lines
// lots               (from version 2) each product's lots: barcode, code,
//                    expiry date, quantity (never below zero)
// stock_log          (from version 2) deliveries and write-offs, one row per
//                    line, in order of id
#pragma once

#include "store/postgres/pg_connection.h"

#include <string>

// The schema version this program makes and reads.
constexpr int SCHEMA_VERSION = 2;

enum class SchemaState { Current, Missing, Older, Newer, Failed };

// Which version the database holds; `version` is it (0 when none); on Failed
// `why` says what went wrong.
SchemaState readSchemaState(PgConnection& connection, int& version, std::string& why);

enum class SchemaSetUp { Created, Migrated, AlreadyCurrent, Refused };

// Creates the schema, or brings an older one up to date (Migrated; `from`
// is the version it held), in one transaction, keeping what it holds.
// Refused (with the reason in `why`) for a database of a newer version or
// one that cannot be reached.
SchemaSetUp setUpSchema(PgConnection& connection, int& version, std::string& why, int* from = nullptr);

// The message for a database the program cannot work with (Missing, Older,
// Newer), for people.
std::string schemaProblem(SchemaState state, int version);
