// The store's door: each call goes to the backend that selectStore() chose.
#include "store/store.h"

#include "store/store_config.h"
#include "store/text/text_store.h"
#ifdef ORVA_POSTGRES
#include "store/postgres/pg_store.h"
#endif

#include <cstdio>

namespace {

// Set only by selectStore once the database opened and cleared by resetStore; STORE_CALL reads it
// on every call.
bool onDatabase = false;

// Goes to standard error with "Nothing was changed" after it, since a refused choice leaves the
// store as it was.
void refuse(const std::string& why)
{
    std::fprintf(stderr, "\xE2\x9D\x8C %s. Nothing was changed.\n", why.c_str());
}

} // namespace

#ifdef ORVA_POSTGRES
// Chosen per call, so each forwarding function below reaches the same-named function of the
// selected backend; without PostgreSQL support every call goes to the text store.
#define STORE_CALL(call) (onDatabase ? pg_store::call : text_store::call)
#else
#define STORE_CALL(call) (text_store::call)
#endif

bool selectStore()
{
    // Starts from the text store with no connection, so a failed choice leaves the text store
    // selected and a second call does not keep an earlier connection.
    resetStore();
    StoreConfig config;
    std::string why;
    switch (readStoreConfig(config, why)) {
    // No store.conf means the folder's text files, which is not an error.
    case StoreConfigRead::Missing: return true;
    case StoreConfigRead::Refused: refuse(why); return false;
    case StoreConfigRead::Ok: break;
    }
#ifdef ORVA_POSTGRES
    if (!pg_store::open(config, why)) {
        refuse(why);
        return false;
    }
    // Set only after pg_store::open succeeded, so a failed open never routes calls to the
    // database.
    onDatabase = true;
    return true;
#else
    // A build without PostgreSQL refuses any store.conf rather than quietly using the text files.
    refuse(std::string(STORE_CONFIG_FILE) +
           " names a database, and this build of pos keeps its store in the folder's text files only (PostgreSQL "
           "stores are served by pos on Linux); remove store.conf to use the text files of this folder");
    return false;
#endif
}

bool storeIsDatabase() { return onDatabase; }

StoreLock::StoreLock() { STORE_CALL(lockStore()); }
StoreLock::~StoreLock() { STORE_CALL(unlockStore()); }
bool StoreLock::held() const { return STORE_CALL(lockTaken()); }

bool openStore() { return STORE_CALL(openStore()); }
bool loadProducts() { return STORE_CALL(loadProducts()); }
bool loadCashiers() { return STORE_CALL(loadCashiers()); }
bool loadAdmins(bool createMissing) { return STORE_CALL(loadAdmins(createMissing)); }
bool reloadStore() { return STORE_CALL(reloadStore()); }
bool saveProducts() { return STORE_CALL(saveProducts()); }
bool saveCashiers() { return STORE_CALL(saveCashiers()); }
bool saveAdmins() { return STORE_CALL(saveAdmins()); }
SaleOutcome commitSale(JournalSale& sale) { return STORE_CALL(commitSale(sale)); }
void appendActivity(const std::string& line) { STORE_CALL(appendActivity(line)); }
LogRead readActivityLog(std::string& text) { return STORE_CALL(readActivityLog(text)); }
bool readSalesJournal(const JournalSaleTaker& take, JournalEnd& end, std::string& why)
{
    return STORE_CALL(readSalesJournal(take, end, why));
}
void startSums(const std::string& from, const std::string& to) { STORE_CALL(startSums(from, to)); }
std::vector<int> storedReceiptNumbers() { return STORE_CALL(storedReceiptNumbers()); }
bool sumSales(long long salesRead, const SalesSums& journalSums, const std::string& from, const std::string& to,
              SalesSums& sums, std::string& why)
{
    return STORE_CALL(sumSales(salesRead, journalSums, from, to, sums, why));
}
bool loadLots() { return STORE_CALL(loadLots()); }
bool receiveLot(const Lot& delivery, const std::string& logLine, std::string& why)
{
    return STORE_CALL(receiveLot(delivery, logLine, why));
}
bool writeOffExpired(const std::string& today, const std::function<std::string(const Lot&)>& logLine,
                     std::vector<Lot>& writtenOff, std::string& why)
{
    return STORE_CALL(writeOffExpired(today, logLine, writtenOff, why));
}
LogRead readStockLog(std::string& text) { return STORE_CALL(readStockLog(text)); }

// Closes any database connection first, then empties the text store's tables.
void resetStore()
{
#ifdef ORVA_POSTGRES
    pg_store::close();
#endif
    onDatabase = false;
    text_store::resetStore();
}
