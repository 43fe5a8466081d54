// Opening the store at program start, and the cashier activity log.
#include "store/store.h"

#include "store/text/sale_commit.h"
#include "store/text/store_files.h"
#include "store/text/text_store.h"

#include <cstdio>

namespace text_store {

bool openStore()
{
    StoreLock lock; // another counter may be creating the files right now
    if (!lock.held() || !finishCommittedSales())
        return false;
    removeLeftoverFiles();
    // A store file that cannot be read stops the program before anything
    // could overwrite it; the load has said which file and line.
    return loadProducts() && loadCashiers() && loadAdmins() && loadLots() && matchStockToLots();
}

void appendActivity(const std::string& line)
{
    FILE* log = std::fopen(ACTIVITY_LOG_FILE, "a");
    if (!log)
        return;
    // One write for the whole line, so lines of two programs never interleave.
    std::setvbuf(log, nullptr, _IOFBF, line.size() * 2 + 16);
    std::fputs(line.c_str(), log);
    std::fclose(log);
}

LogRead readActivityLog(std::string& text)
{
    std::string error;
    switch (readWholeFile(ACTIVITY_LOG_FILE, text, error)) {
    case FileRead::Missing: return LogRead::Missing;
    case FileRead::Failed: return LogRead::Failed;
    case FileRead::Ok: break;
    }
    return LogRead::Ok;
}

} // namespace text_store
