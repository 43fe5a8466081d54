// The PostgreSQL backend's side of each call of store/store.h.
//
// The store lock is a row lock: the outer StoreLock begins a transaction and
// takes store_lock's one row FOR UPDATE, so changes are made one at a time,
// as in the text store, and a reload under the lock sees every change
// committed before it. Sales do not take it: they are one transaction each,
// serialised by store_head's row (pg_sale.cpp), so a counter reloading or an
// admin editing never holds up a sale. That is safe because a save writes
// only what changed since the table was loaded, a product's stock as the
// difference (stock = stock + delta): no sale made meanwhile at another
// counter is ever overwritten, even when a save must be run again after a
// lost connection. Each save commits at once (so a save reported done is in
// the database) and the lock is taken again for the rest of the StoreLock's
// scope.
#pragma once

#include "store/postgres/pg_connection.h"
#include "store/store.h"
#include "store/store_config.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pg_store {

// A connection to the database `config` names: refused when store.conf
// holds a password that others can read, or the server cannot be reached or
// refuses us. Null with the reason in `why`.
std::unique_ptr<PgConnection> connectTo(const StoreConfig& config, std::string& why);

// Connects to the database `config` names and checks it holds a store of
// this program's schema. False with the reason in `why`.
bool open(const StoreConfig& config, std::string& why);
// Closes the connection and forgets what was loaded.
void close();
// The open connection (for the commands that work on the database as a whole).
PgConnection& connection();

void lockStore();
void unlockStore();
bool lockTaken();

bool openStore();
bool loadProducts();
bool loadCashiers();
bool loadAdmins(bool createMissing);
bool reloadStore();
bool saveProducts();
bool saveCashiers();
bool saveAdmins();
SaleOutcome commitSale(JournalSale& sale);
void appendActivity(const std::string& line);
LogRead readActivityLog(std::string& text);
bool readSalesJournal(const JournalSaleTaker& take, JournalEnd& end, std::string& why);
void startSums(const std::string& from, const std::string& to);
// The receipt numbers read beside the report's sums, as the sales the
// journal reading just gave left them; false when there are none such.
bool takeEarlyReceiptNumbers(std::vector<int>& numbers);
std::vector<int> storedReceiptNumbers();
bool sumSales(long long salesRead, const SalesSums& journalSums, const std::string& from, const std::string& to,
              SalesSums& sums, std::string& why);
bool loadLots();
bool receiveLot(const Lot& delivery, const std::string& logLine, std::string& why);
bool writeOffExpired(const std::string& today, const std::function<std::string(const Lot&)>& logLine,
                     std::vector<Lot>& writtenOff, std::string& why);
LogRead readStockLog(std::string& text);

using Statement = PgConnection::Statement;

// Makes `statements` one change under the store lock, committed, with the
// bounded retries of pg_transaction.h; a change is never applied twice.
// False with the reason in `why`.
bool applyChange(const std::vector<Statement>& statements, std::string& why);

// A random id for one change (32 hex digits).
std::string newChangeId();

// A statement that only reads: in the store lock's transaction when one is
// open (a failure there ends it), else on its own, tried again after a lost
// connection.
PgResult query(const std::string& sql, const std::vector<std::string>& values = {});
// Under a StoreLock: whether its transaction is open (taken again when a
// failed statement ended it), so what is read is read under the lock. False,
// the reason printed, when the lock cannot be had.
bool lockReady();

// The lots table as loadLots reads it; its rows as lots, ordered as `lots`
// is (false with the first row that is not a lot this program keeps); and
// its rows taken into `lots` (all or none, the reason printed).
extern const char* const SELECT_LOTS;
bool lotsFromRows(const PgResult& rows, std::vector<Lot>& out, std::string& why);
bool takeLots(const PgResult& rows);

// For a change that runs its own transaction under an open StoreLock: ends
// the lock's transaction (it only read), and takes the lock again after.
void pauseLock();
void resumeLock();

} // namespace pg_store
