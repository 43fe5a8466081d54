// The text backend's side of each call of store/store.h (the folder's text
// files); store/store_choice.cpp passes each call here when the folder has no
// store.conf.
#pragma once

#include "store/store.h"

namespace text_store {

void lockStore();
void unlockStore();
bool lockTaken();

bool openStore();
bool loadProducts();
bool loadCashiers();
bool loadAdmins(bool createMissing = true);
bool reloadStore();
bool saveProducts();
bool saveCashiers();
bool saveAdmins();
SaleOutcome commitSale(JournalSale& sale);
void appendActivity(const std::string& line);
LogRead readActivityLog(std::string& text);
bool readSalesJournal(const JournalSaleTaker& take, JournalEnd& end, std::string& why);
void startSums(const std::string& from, const std::string& to);
std::vector<int> storedReceiptNumbers();
bool sumSales(long long salesRead, const SalesSums& journalSums, const std::string& from, const std::string& to,
              SalesSums& sums, std::string& why);
bool loadLots();
bool receiveLot(const Lot& delivery, const std::string& logLine, std::string& why);
bool writeOffExpired(const std::string& today, const std::function<std::string(const Lot&)>& logLine,
                     std::vector<Lot>& writtenOff, std::string& why);
LogRead readStockLog(std::string& text);
void resetStore();

} // namespace text_store
