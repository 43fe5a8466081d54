// The one door to the store's data. The shop asks for what it needs here, in
// its own terms (products, accounts, a sale, the activity log); where and how
// the data is kept is the backend's business: the store folder's text files
// (store/text/), or the PostgreSQL database that the folder's store.conf
// names (store/postgres/). The dialogue is the same with either.
//
// Several pos processes may share one store at once (two terminals, or a
// folder shared by two counters). Every change is made under the store's
// lock: reload, apply the change, save, unlock. The lock is never held while
// waiting for a user.
#pragma once

#include "store/journal_reader.h"
#include "store/records.h"
#include "store/sales_sums.h"

#include <functional>
#include <string>
#include <vector>

// The store's lock. Nested locks in one process share the outer one. When the
// lock cannot be taken the reason is printed once, held() is false and every
// load and change under it is refused, so nothing is changed unlocked.
class StoreLock {
public:
    StoreLock();
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const;
};

// Chooses the store the folder's store.conf names: its text files when there
// is no store.conf, else the database (connected, holding a store of this
// program's schema). False, with the reason on standard error, when
// store.conf or its database cannot be used: nothing was changed.
bool selectStore();
// Whether the chosen store is a database.
bool storeIsDatabase();

// Program start: under the lock, finishes a sale that a stopped program
// committed but did not complete, removes what it left half made, and loads
// the three tables. False (the reason printed) when the store cannot be used.
bool openStore();

// Loads fill a table only when all of it could be read. A missing table means
// an empty one (admins: the default master admin); one that cannot be read is
// never taken for empty: the load says which file and line on the console,
// leaves the table as it was and answers false.
bool loadProducts();
bool loadCashiers();
// `createMissing`: a missing admin table is stored with the default master
// admin; otherwise that admin is only kept in memory.
bool loadAdmins(bool createMissing = true);
// All three, as the other counters left them.
bool reloadStore();

// Each save says so on the console when it failed and answers whether it
// was saved, so that no caller reports a lost change as done.
bool saveProducts();
bool saveCashiers();
bool saveAdmins();

// A sale, recorded whole or not at all, in one step under the lock: each
// line's quantity is checked against the stock the store holds now and taken
// from it, the sale gets the next receipt number, and its record, receipt and
// stock change are kept together. A program stopped at any moment leaves the
// whole sale (finished at the next start or change) or none of it.
//
// A line of a product kept in lots takes its units from the lots in date on
// the sale's day (the date of its `time`), the one expiring first first, and
// records them in its `lots`; expired units are never sold.
struct SaleOutcome {
    int receipt = 0;     // the number given, 0 when nothing was recorded
    int shortLine = -1;  // the first line whose product has too little stock
    int available = 0;   // that product's stock (0 when it is gone); for a product in lots, its units in date
    int expired = 0;     // for a product in lots: its units on hand that expired
};
SaleOutcome commitSale(JournalSale& sale);

// The receipt's file text and name (the receipt of a recorded sale).
std::string receiptFileName(int number);
std::string receiptText(const JournalSale& sale);

// The cashier activity log: one line appended whole; the whole log.
void appendActivity(const std::string& line);
enum class LogRead { Ok, Missing, Failed };
LogRead readActivityLog(std::string& text);

// What `pos report` reads: the sales journal, each sale handed to `take` in
// journal order as it is read, none kept here (a sale being recorded at
// another counter is read whole or not at all; a missing journal holds no
// sales). `end` says how many sales were read and where a broken line ended
// them. False with the reason, naming what could not be read, in `why`.
bool readSalesJournal(const JournalSaleTaker& take, JournalEnd& end, std::string& why);
// The report's days (`from` to `to`), told before readSalesJournal: the
// database starts adding them up while the journal streams, and sumSales
// takes those sums when they cover just the sales read. Nothing on the text
// store, whose sums are the journal's own.
void startSums(const std::string& from, const std::string& to);
// The numbers of the receipts the store holds, in no order.
std::vector<int> storedReceiptNumbers();
// The report's sums from `from` to `to` (calendar dates YYYY-MM-DD) of the
// first `salesRead` sales of the journal, as readSalesJournal read them and
// their lines add up (`journalSums`): those on the text store; the server's
// on the database, held against the journal's own totals. False with the
// reason in `why`.
bool sumSales(long long salesRead, const SalesSums& journalSums, const std::string& from, const std::string& to,
              SalesSums& sums, std::string& why);

// ---- Lots and expiry dates ----
// The lots table, loaded with the other tables (by reloadStore, openStore
// and loadLots) and held in `lots`, ordered by barcode, expiry date, code.
// A product with lots has a stock equal to the sum of their quantities;
// every change below keeps it so, in the same step.
bool loadLots();

// A delivery, in one change under the lock: adds `delivery.quantity` units
// to the lot of that barcode and code (a new lot when there is none) and
// the same to the product's stock, and appends `logLine` (one line, without
// its line end) to the stock log. False with the reason in `why` (no such
// product, that lot code already held with another expiry date, a stock
// beyond what a product can hold): nothing changed.
bool receiveLot(const Lot& delivery, const std::string& logLine, std::string& why);

// Writes off, in one change under the lock, every lot expired on `today`
// (YYYY-MM-DD; its expiry date is before it) that still holds units: its
// quantity becomes 0, its product's stock goes down as much, and
// `logLine(lot)` is appended to the stock log for each. `writtenOff` gets
// the lots as they were. False with the reason in `why`: nothing changed.
bool writeOffExpired(const std::string& today, const std::function<std::string(const Lot&)>& logLine,
                     std::vector<Lot>& writtenOff, std::string& why);

// The stock log (deliveries and write-offs): the whole text.
LogRead readStockLog(std::string& text);

// Writes `content` as the new file `fileName` beside the store (an export):
// only when no file, folder or link of that name exists, so no store file or
// other file is ever replaced; a file not written whole is removed. False
// with the system's reason in `why`.
bool writeNewFile(const std::string& fileName, const std::string& content, std::string& why);

// Empties every table and forgets what was kept of the store (program start
// state: the text store, no database connection).
void resetStore();
