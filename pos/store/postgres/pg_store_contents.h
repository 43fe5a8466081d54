// A whole store moved into and out of the database: `pos db import` copies
// the folder's text store (store/store_contents.h) into an empty database
// as one transaction, and `pos db export` reads the database's store back
// as the same value.
#pragma once

#include "store/postgres/pg_connection.h"
#include "store/store_contents.h"

#include <string>

// Empty when the database's store holds nothing at all (no product, account,
// log line, receipt or sale); otherwise what it holds, e.g. "3 products, 1 admins".
// False with the reason in `why` when it cannot be read.
bool describeDatabaseStore(PgConnection& connection, std::string& held, std::string& why);

// Empty when every product with lots has a stock equal to the sum of its
// lots' quantities and every lot belongs to a product; otherwise the first
// disagreement, for people.
std::string lotsDisagreement(const StoreContents& contents);

enum class ImportOutcome { Imported, NotEmpty, Failed };

// Copies `contents` into the database in one transaction, which is
// committed only when the database's store is empty and, read back before
// COMMIT, holds exactly what `contents` holds: the count and totals of
// every table, the receipts' and the log's bytes, and the journal line for
// line with its chain intact. Refused at once (Failed) when the lots and the
// products' stock disagree. Otherwise nothing is kept and `why` says what
// was found (NotEmpty: what the store already holds).
ImportOutcome importStore(PgConnection& connection, const StoreContents& contents, std::string& why);

// The database's whole store, read in one snapshot. False with the reason in `why`.
bool readDatabaseStore(PgConnection& connection, StoreContents& contents, std::string& why);
