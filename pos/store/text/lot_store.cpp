// The text store's lots: lots.txt beside products.txt, and the stock log.
//
// Every change that touches lots writes lots.txt first and products.txt
// second. A product kept in lots has the sum of its lots as its stock, so
// lots.txt alone says what products.txt must hold: a stop between the two
// saves is mended by matchStockToLots at the next change under the lock.
// A sale's stock step is the exception the checkpoint keeps apart (it tells
// both files' states from their hashes, sale_commit.cpp), and it runs first.
#include "store/lot_rules.h"
#include "store/text/fault_point.h"
#include "store/text/store_files.h"
#include "store/text/store_lines.h"
#include "store/text/text_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>

namespace {

bool lotOrder(const Lot& a, const Lot& b)
{
    if (a.barcode != b.barcode)
        return a.barcode < b.barcode;
    return a.expiry != b.expiry ? a.expiry < b.expiry : a.code < b.code;
}

Product* productOf(const std::string& barcode)
{
    for (int i = 0; i < productCount; ++i) {
        if (barcode == products[i].barcode)
            return &products[i];
    }
    return nullptr;
}

// One write for all the lines, as the activity log: lines of two programs
// never mix. Text mode, as the other store files: CR LF on Windows.
bool appendStockLog(const std::string& lines)
{
    FILE* log = std::fopen(STOCK_LOG_FILE, "a");
    if (!log)
        return false;
    std::setvbuf(log, nullptr, _IOFBF, lines.size() * 2 + 16);
    bool ok = std::fwrite(lines.data(), 1, lines.size(), log) == lines.size();
    return std::fclose(log) == 0 && ok;
}

// The change of `changed` (the lots after it) with the products table as
// changed in memory: lots.txt, then the log lines, then products.txt. What
// fails before the log is undone; after it the change is made (lots.txt
// holds it) and matchStockToLots mends the stock at the next change.
bool saveLotChange(const std::vector<Lot>& changed, const std::string& logLines, std::string& why)
{
    const std::string before = lotsFileText(lots);
    if (!replaceFileAtomically(LOTS_FILE, lotsFileText(changed), false)) {
        why = std::string(LOTS_FILE) + " cannot be written";
        return false;
    }
    faultPoint("lots-saved");
    if (!appendStockLog(logLines)) {
        replaceFileAtomically(LOTS_FILE, before, false);
        why = std::string(STOCK_LOG_FILE) + " cannot be written";
        return false;
    }
    faultPoint("stock-logged");
    lots = changed;
    if (!replaceFileAtomically(PRODUCTS_FILE, productsFileText(products, productCount), false))
        std::printf("\xE2\x9A\xA0 %s could not be written now; the stock follows the lots at the next change or "
                    "start.\n",
                    PRODUCTS_FILE);
    return true;
}

// Each sale reads lots.txt twice (the shop's reload, then the sale's own
// read under the lock) and writes it: most reads find the text this program
// last read or wrote. That text is kept with its table, and a text is parsed
// only when it differs.
struct ReadLots {
    std::string text;
    std::vector<Lot> table;
};
ReadLots lastLots;

} // namespace

bool readLotsInto(std::vector<Lot>& table)
{
    if (storeLockRefused())
        return false;
    std::string text, error;
    const FileRead read = readWholeFile(LOTS_FILE, text, error);
    if (read == FileRead::Failed) {
        std::printf("\xE2\x9D\x8C Cannot read %s. The file was left as it is; mend or move it and try again.\n",
                    error.c_str());
        return false;
    }
    if (read == FileRead::Ok && text == lastLots.text) {
        table = lastLots.table;
        return true;
    }
    std::vector<Lot> parsed;
    const FileParse<Lot> result = parseLotsFile(text, parsed);
    if (!result.error.empty()) {
        std::printf("\xE2\x9D\x8C Cannot read %s. The file was left as it is; mend or move it and try again.\n",
                    result.error.c_str());
        return false;
    }
    if (!std::is_sorted(parsed.begin(), parsed.end(), lotOrder)) // as pos writes it
        std::sort(parsed.begin(), parsed.end(), lotOrder);
    table = parsed;
    if (read == FileRead::Ok)
        lastLots = {std::move(text), std::move(parsed)};
    return true;
}

void lotsFileWritten(const std::string& text, const std::vector<Lot>& table)
{
    if (std::is_sorted(table.begin(), table.end(), lotOrder))
        lastLots = {text, table};
}

bool stockFollowsLots(Product* table, int count, const std::vector<Lot>& lotTable)
{
    std::map<std::string, long long> sums;
    for (const Lot& lot : lotTable)
        sums[lot.barcode] += lot.quantity;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        auto found = sums.find(table[i].barcode);
        if (found == sums.end())
            continue;
        const int sum = static_cast<int>(std::min<long long>(found->second, INT_MAX));
        changed = changed || table[i].stock != sum;
        table[i].stock = sum;
    }
    return changed;
}

bool matchStockToLots() { return !stockFollowsLots(products, productCount, lots) || text_store::saveProducts(); }

namespace text_store {

bool loadLots() { return readLotsInto(lots); }

bool receiveLot(const Lot& delivery, const std::string& logLine, std::string& why)
{
    StoreLock lock;
    if (!lock.held() || !reloadStore()) {
        why = "the store cannot be read (said above)";
        return false;
    }
    Product* product = productOf(delivery.barcode);
    if (!product) {
        why = "no product has the barcode " + delivery.barcode;
        return false;
    }
    std::vector<Lot> changed = lots;
    bool keptInLots = false;
    Lot* same = nullptr;
    for (Lot& lot : changed) {
        if (lot.barcode != delivery.barcode)
            continue;
        keptInLots = true;
        if (lot.code == delivery.code)
            same = &lot;
    }
    if (!keptInLots && product->stock != 0) {
        why = delivery.barcode + " has a stock of " + std::to_string(product->stock) +
              " that is in no lot; set its stock to 0 in the menus (Add/Update Product) and receive those units as "
              "lots";
        return false;
    }
    if (same && same->expiry != delivery.expiry) {
        why = "lot " + delivery.code + " of " + delivery.barcode + " is held with the expiry date " + same->expiry;
        return false;
    }
    const long long lotUnits = (same ? same->quantity : 0) + static_cast<long long>(delivery.quantity);
    const long long stock = static_cast<long long>(product->stock) + delivery.quantity;
    if (lotUnits > MAX_LOT_QUANTITY || stock > INT_MAX) {
        why = "that would put more than " + std::to_string(lotUnits > MAX_LOT_QUANTITY ? MAX_LOT_QUANTITY : INT_MAX) +
              " units in " + (lotUnits > MAX_LOT_QUANTITY ? "one lot" : "one product's stock");
        return false;
    }
    if (same) {
        same->quantity = static_cast<int>(lotUnits);
    } else {
        changed.push_back(delivery);
        std::sort(changed.begin(), changed.end(), lotOrder);
    }
    const int oldStock = product->stock;
    product->stock = static_cast<int>(stock);
    if (!saveLotChange(changed, logLine + "\n", why)) {
        product->stock = oldStock;
        return false;
    }
    return true;
}

bool writeOffExpired(const std::string& today, const std::function<std::string(const Lot&)>& logLine,
                     std::vector<Lot>& writtenOff, std::string& why)
{
    writtenOff.clear();
    StoreLock lock;
    if (!lock.held() || !reloadStore()) {
        why = "the store cannot be read (said above)";
        return false;
    }
    std::vector<Lot> changed = lots;
    std::string logLines;
    for (Lot& lot : changed) {
        if (lot.quantity <= 0 || !lotExpired(lot.expiry, today))
            continue;
        writtenOff.push_back(lot);
        logLines += logLine(lot) + "\n";
        if (Product* product = productOf(lot.barcode))
            product->stock -= lot.quantity; // the lots' sum, so never below 0
        lot.quantity = 0;
    }
    if (writtenOff.empty())
        return true;
    if (!saveLotChange(changed, logLines, why)) {
        writtenOff.clear();
        reloadStore();
        return false;
    }
    return true;
}

LogRead readStockLog(std::string& text)
{
    std::string error;
    switch (readWholeFile(STOCK_LOG_FILE, text, error)) {
    case FileRead::Missing: return LogRead::Missing;
    case FileRead::Failed: return LogRead::Failed;
    case FileRead::Ok: break;
    }
    return LogRead::Ok;
}

} // namespace text_store
