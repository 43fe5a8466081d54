#include "store/text/sale_commit.h"

#include "store/lot_rules.h"
#include "store/store.h"
#include "store/text/checkpoint.h"
#include "store/text/fault_point.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "store/text/store_files.h"
#include "store/text/store_lines.h"
#include "store/text/text_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>
#include <iterator>

namespace {

Product* productOf(Product* table, int count, const std::string& barcode)
{
    for (int i = 0; i < count; ++i) {
        if (barcode == table[i].barcode)
            return &table[i];
    }
    return nullptr;
}

// The journal's size; 0 when there is none.
long long journalSize()
{
    std::error_code error;
    const auto size = std::filesystem::file_size(JOURNAL_FILE, error);
    return error ? 0 : static_cast<long long>(size);
}

// The highest receipt number the journal's lines hold, read from the whole
// journal: only when a checkpoint is started for a journal that has none.
int highestReceiptIn(const std::string& journal)
{
    const std::string key = "\"receipt\":";
    long long highest = 0;
    for (size_t at = 0; (at = journal.find(key, at)) != std::string::npos;) {
        at += key.size();
        long long value = 0;
        while (at < journal.size() && journal[at] >= '0' && journal[at] <= '9' && value < INT_MAX)
            value = value * 10 + (journal[at++] - '0');
        if (value < INT_MAX)
            highest = std::max(highest, value);
        const size_t next = journal.find('\n', at);
        at = next == std::string::npos ? journal.size() : next;
    }
    return static_cast<int>(highest);
}

// products.txt as the checkpoint keeps it: the hash of the text pos writes
// for the table, so that a file written by hand in another layout compares
// by its records.
std::string productsHashOf(const Product* table, int count) { return sha256Hex(productsFileText(table, count)); }

// A checkpoint that takes every sale of the journal as it is now as
// complete, with products.txt as it is now.
bool startCheckpoint(Checkpoint& checkpoint)
{
    std::string text, error;
    if (readWholeFile(JOURNAL_FILE, text, error) == FileRead::Failed)
        return false;
    Product table[MAX_PRODUCTS];
    int count = 0;
    std::vector<Lot> lotTable;
    if (!readProductsInto(table, count) || !readLotsInto(lotTable))
        return false;
    checkpoint = Checkpoint{};
    checkpoint.applied = journalSize();
    checkpoint.highest = highestReceiptIn(text);
    checkpoint.products = productsHashOf(table, count);
    checkpoint.lots = lotsNote(lotsFileText(lotTable));
    if (FILE* f = std::fopen(JOURNAL_FILE, "rb")) {
        std::string last;
        if (journalLineEndingAt(f, checkpoint.applied, last) && checkpoint.applied > 0)
            checkpoint.head = sha256Hex(last);
        std::fclose(f);
    }
    return writeCheckpoint(checkpoint, true);
}

enum class ReceiptWrite { Written, AlreadyThere, NameTaken, Failed };

// Writes the receipt of `sale` unless it is already there. The receipt is
// written straight under its own name (a temporary name and a rename cost a
// sale more in a folder of many receipts), so a stop can leave it short:
// empty, cut, or, after a power cut on some file systems, NUL bytes where the
// data never reached the disk. Such a file is this sale's, as its number was
// free under the lock when the journal line was written, and is written
// again whole. A file of that name with other content is left as it is: it
// is no receipt of this sale.
ReceiptWrite writeReceipt(const JournalSale& sale)
{
    const std::string name = receiptFileName(sale.receipt);
    const std::string text = receiptText(sale);
    bool exists = false;
    if (createNewFile(name.c_str(), text, exists)) {
        receiptNumberTaken(sale.receipt);
        return ReceiptWrite::Written;
    }
    if (!exists)
        return ReceiptWrite::Failed;
    receiptNumberTaken(sale.receipt);
    std::string there;
    if (FILE* f = std::fopen(name.c_str(), "r")) { // text mode: as it was written
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            there.append(chunk, n);
        std::fclose(f);
    }
    if (there == text)
        return ReceiptWrite::AlreadyThere;
    const bool cutShort = text.compare(0, there.size(), there) == 0 ||
                          (there.size() <= text.size() && there.find_first_not_of('\0') == std::string::npos);
    if (!cutShort)
        return ReceiptWrite::NameTaken;
    return replaceFileAtomically(name.c_str(), text, false) ? ReceiptWrite::Written : ReceiptWrite::Failed;
}

// Takes the stock of `sale` from `table`. A product deleted since has no
// stock to take.
void takeStock(const JournalSale& sale, Product* table, int count)
{
    for (const JournalItem& item : sale.items) {
        if (Product* product = productOf(table, count, item.barcode)) {
            const long long left = static_cast<long long>(product->stock) - item.quantity;
            product->stock = static_cast<int>(std::max<long long>(left, INT_MIN));
        }
    }
}

bool keptInLots(const std::vector<Lot>& lotTable, const std::string& barcode)
{
    return std::any_of(lotTable.begin(), lotTable.end(), [&](const Lot& lot) { return lot.barcode == barcode; });
}

std::vector<Lot> lotsOf(const std::vector<Lot>& lotTable, const std::string& barcode)
{
    std::vector<Lot> own;
    std::copy_if(lotTable.begin(), lotTable.end(), std::back_inserter(own),
                 [&](const Lot& lot) { return lot.barcode == barcode; });
    return own;
}

Lot* lotNamed(std::vector<Lot>& lotTable, const std::string& barcode, const std::string& code)
{
    for (Lot& lot : lotTable) {
        if (lot.barcode == barcode && lot.code == code)
            return &lot;
    }
    return nullptr;
}

void takeLots(std::vector<Lot>& lotTable, const std::string& barcode, const std::vector<LotTaken>& taken)
{
    for (const LotTaken& units : taken) {
        if (Lot* lot = lotNamed(lotTable, barcode, units.code))
            lot->quantity = std::max(0, lot->quantity - units.quantity);
    }
}

// Takes the lots of `sale` from `lotTable`: the lots its journal line names;
// for a line recorded without them (a journal written before lots were
// kept), first expiring first on the sale's day, as the sale itself did.
void takeSaleLots(const JournalSale& sale, std::vector<Lot>& lotTable)
{
    for (const JournalItem& item : sale.items) {
        std::vector<LotTaken> taken = item.lots;
        int inDate = 0, expired = 0;
        if (taken.empty() && keptInLots(lotTable, item.barcode))
            takeFirstExpiring(lotsOf(lotTable, item.barcode), item.quantity, sale.time.substr(0, 10), taken, inDate,
                              expired);
        takeLots(lotTable, item.barcode, taken);
    }
}

// How many of `sales` lots.txt (read into `lotTable`) already holds, told as
// salesAlreadyTaken below tells it for products.txt: the lots' step of a
// sale is one atomic replace of lots.txt too, made before products.txt's.
size_t salesLotsAlreadyTaken(const std::vector<JournalSale>& sales, const std::vector<Lot>& lotTable,
                             const std::string& noted)
{
    std::vector<Lot> given = lotTable;
    for (size_t k = 0;; ++k) {
        if (lotsNote(lotsFileText(given)) == noted)
            return k;
        if (k == sales.size())
            return sales.size();
        for (const JournalItem& item : sales[k].items) {
            for (const LotTaken& units : item.lots) {
                if (Lot* lot = lotNamed(given, item.barcode, units.code)) {
                    lot->quantity += units.quantity;
                } else {
                    given.push_back({item.barcode, units.code, units.expiry, units.quantity});
                    std::sort(given.begin(), given.end(), [](const Lot& a, const Lot& b) {
                        return std::tie(a.barcode, a.expiry, a.code) < std::tie(b.barcode, b.expiry, b.code);
                    });
                }
            }
        }
    }
}

// How many of `sales`, the journal's sales after the checkpoint in their
// order, products.txt (read into `table`) already holds. The stock step of
// each is one atomic replace of products.txt, made in journal order, so the
// file holds the first k of them for one k: giving back the stock of the
// first k gives products.txt as the checkpoint noted it. When no k does,
// products.txt was changed outside pos since (by hand, from a backup): it
// is then left as it is, and no stock is taken twice.
size_t salesAlreadyTaken(const std::vector<JournalSale>& sales, const Product* table, int count,
                         const std::string& noted)
{
    std::vector<Product> given(table, table + count);
    for (size_t k = 0;; ++k) {
        if (productsHashOf(given.data(), count) == noted)
            return k;
        if (k == sales.size())
            return sales.size();
        for (const JournalItem& item : sales[k].items) {
            if (Product* product = productOf(given.data(), count, item.barcode)) {
                const long long before = static_cast<long long>(product->stock) + item.quantity;
                if (before > INT_MAX)
                    return sales.size(); // never a stock pos kept
                product->stock = static_cast<int>(before);
            }
        }
    }
}

// The checkpoint moves past the sale ending at `saleEnd`, with products.txt
// now hashing to `products`. Not synced: commitSale says why it need not be.
void markComplete(Checkpoint& checkpoint, int receipt, long long saleEnd, const std::string& line,
                  const std::string& products, const std::string& lotsText)
{
    checkpoint.applied = saleEnd;
    checkpoint.head = sha256Hex(line);
    checkpoint.highest = std::max(checkpoint.highest, receipt);
    checkpoint.products = products;
    checkpoint.lots = lotsNote(lotsText);
    writeCheckpoint(checkpoint, false);
    faultPoint("sale-complete");
}

void reportUnfinished(int receipt)
{
    std::printf("\xE2\x9D\x8C Cannot complete the sale of receipt %04d recorded in %s (its receipt file or the "
                "stock could not be written). Nothing was changed; free the disk or mend the folder and try again.\n",
                receipt, JOURNAL_FILE);
}

} // namespace

bool finishCommittedSales()
{
    Checkpoint checkpoint;
    const CheckpointRead state = readCheckpoint(checkpoint);
    if (state == CheckpointRead::Missing)
        return true; // the journal's sales all came before checkpoints: complete
    if (state == CheckpointRead::Damaged)
        return startCheckpoint(checkpoint);
    const long long size = journalSize();
    if (size == checkpoint.applied)
        return true;

    FILE* f = std::fopen(JOURNAL_FILE, "rb");
    std::string head;
    bool same = f && size >= checkpoint.applied && journalLineEndingAt(f, checkpoint.applied, head) &&
                (checkpoint.applied == 0 ? checkpoint.head.empty() : sha256Hex(head) == checkpoint.head);
    std::string tail;
    long long tailStart = checkpoint.applied;
    if (same) {
        std::ifstream in(JOURNAL_FILE, std::ios::binary);
        tail.resize(static_cast<size_t>(size - checkpoint.applied));
        same = in.seekg(checkpoint.applied) && in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        // A line after a cut one starts with a line feed of its own.
        if (same && !tail.empty() && tail[0] == '\n') {
            same = journalLineEndingAt(f, checkpoint.applied + 1, head);
            tail.erase(0, 1);
            ++tailStart;
        }
    }
    if (f)
        std::fclose(f);
    if (!same)
        return startCheckpoint(checkpoint); // restored, cut or replaced: nothing of ours to finish

    // Bytes after the last line end are a line never completed: no sale.
    const size_t complete = tail.rfind('\n') == std::string::npos ? 0 : tail.rfind('\n') + 1;
    if (complete < tail.size()) {
        if (!cutJournalTo(tailStart + static_cast<long long>(complete)))
            return false;
        tail.resize(complete);
    }
    if (tail.empty()) {
        checkpoint.applied = tailStart;
        return writeCheckpoint(checkpoint, true);
    }

    Product table[MAX_PRODUCTS];
    int count = 0;
    std::vector<Lot> lotTable;
    if (!readProductsInto(table, count) || !readLotsInto(lotTable))
        return false;
    // Only lines that read as sales of this chain are finished; what follows
    // a line that does not is left for the report to show.
    const JournalRead read = readJournal(tail, head);
    const size_t taken = salesAlreadyTaken(read.sales, table, count, checkpoint.products);
    const size_t lotsTaken = salesLotsAlreadyTaken(read.sales, lotTable, checkpoint.lots);
    std::string lastLine;
    long long lineEnd = tailStart;
    size_t at = 0;
    for (size_t i = 0; i < read.sales.size(); ++i) {
        const size_t end = tail.find('\n', at);
        lastLine = tail.substr(at, end - at);
        lineEnd = tailStart + static_cast<long long>(end) + 1;
        at = end + 1;
        if (writeReceipt(read.sales[i]) == ReceiptWrite::Failed) {
            reportUnfinished(read.sales[i].receipt);
            return false;
        }
        if (i >= taken)
            takeStock(read.sales[i], table, count);
        if (i >= lotsTaken)
            takeSaleLots(read.sales[i], lotTable);
    }
    if (read.sales.empty())
        return true;
    // The receipts' names and the stock are on the disk before the
    // checkpoint says so (the products save syncs the folder too); lots.txt
    // first, as in the sale.
    const std::string lotsText = lotsFileText(lotTable);
    const std::string products = productsFileText(table, count);
    bool saved = lotsTaken == read.sales.size() || replaceFileAtomically(LOTS_FILE, lotsText, false);
    saved = saved && (taken == read.sales.size() ? syncFolder() : replaceFileAtomically(PRODUCTS_FILE, products, false));
    if (!saved) {
        reportUnfinished(read.sales[std::min(taken, read.sales.size() - 1)].receipt);
        return false;
    }
    int highest = 0;
    for (const JournalSale& sale : read.sales)
        highest = std::max(highest, sale.receipt);
    markComplete(checkpoint, highest, lineEnd, lastLine, sha256Hex(products), lotsText);
    return true;
}

void removeLeftoverFiles()
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::string target;
        if (!isTemporaryFileOf(name, target))
            continue;
        if (target == PRODUCTS_FILE || target == LOTS_FILE || target == CASHIERS_FILE || target == ADMINS_FILE ||
            target == CHECKPOINT_FILE || receiptNumberOf(target) > 0)
            std::remove(name.c_str());
    }
}

// The steps of a sale, and what a stop (a kill, or a power cut that keeps
// only what was synced) leaves at each; the next change under the lock
// finishes it (finishCommittedSales):
//  0. Only when products.txt or lots.txt was changed since the checkpoint's
//     last word on them (the menus, a delivery, a hand edit): the checkpoint
//     notes them as they are, synced, before the line that could depend on
//     them is appended.
//  1. The journal line is appended and synced: the sale is recorded. Stopped
//     before the sync, the line is whole (then the sale is finished), cut
//     (then it is dropped) or not there at all.
//  2. The receipt is made under its own name, written and synced: stopped
//     anywhere, the receipt is whole, short (written again, see
//     writeReceipt) or not there (written from the journal).
//  3. lots.txt (when the sale takes from lots), then products.txt are
//     replaced (written aside, synced, renamed over, folder synced): after a
//     stop each is wholly as before or wholly as after, and which one is told
//     by the checkpoint's `lots` and `products` (salesLotsAlreadyTaken,
//     salesAlreadyTaken), so the stock is taken exactly once from each.
//  4. The checkpoint moves past the sale, in place and not synced: it is
//     written only once all it claims (receipt, its name, products.txt) is
//     on the disk, so whichever earlier version a power cut leaves is still
//     true, and the sales after it are finished as in 1 to 3.
// This is four synced writes, as many as the sale took before the journal
// had a checkpoint; step 0 adds one only after a change outside the sales.
SaleOutcome text_store::commitSale(JournalSale& sale)
{
    SaleOutcome outcome;
    StoreLock lock; // numbers are taken, and the journal grows, one counter at a time
    if (!lock.held() || !finishCommittedSales())
        return outcome;
    Product table[MAX_PRODUCTS];
    int count = 0;
    std::vector<Lot> lotTable;
    if (!readProductsInto(table, count) || !readLotsInto(lotTable))
        return outcome;
    // A delivery stopped between its two saves left lots.txt ahead: the
    // stock follows it before anything depends on products.txt.
    if (stockFollowsLots(table, count, lotTable) &&
        !replaceFileAtomically(PRODUCTS_FILE, productsFileText(table, count), false))
        return outcome;
    const std::string saleDay = sale.time.substr(0, 10);
    std::vector<Lot> lotsAfter = lotTable;
    bool takesLots = false;
    for (size_t i = 0; i < sale.items.size(); ++i) {
        JournalItem& item = sale.items[i];
        const Product* product = productOf(table, count, item.barcode);
        item.lots.clear();
        bool enough = product && product->stock >= item.quantity;
        if (product && keptInLots(lotsAfter, item.barcode)) {
            enough = takeFirstExpiring(lotsOf(lotsAfter, item.barcode), item.quantity, saleDay, item.lots,
                                       outcome.available, outcome.expired);
            takeLots(lotsAfter, item.barcode, item.lots);
            takesLots = true;
        } else {
            outcome.available = product ? product->stock : 0;
            outcome.expired = 0;
        }
        if (!enough) {
            outcome.shortLine = static_cast<int>(i);
            for (JournalItem& line : sale.items)
                line.lots.clear();
            return outcome;
        }
    }
    outcome.available = outcome.expired = 0;
    const std::string lotsBefore = lotsFileText(lotTable);
    Checkpoint checkpoint;
    if (readCheckpoint(checkpoint) != CheckpointRead::Ok) {
        if (!startCheckpoint(checkpoint))
            return outcome;
    } else if (const std::string products = productsHashOf(table, count);
               products != checkpoint.products || lotsNote(lotsBefore) != checkpoint.lots) {
        checkpoint.products = products;
        checkpoint.lots = lotsNote(lotsBefore);
        if (!writeCheckpoint(checkpoint, true))
            return outcome;
        faultPoint("products-noted");
    }
    for (;;) {
        sale.receipt = nextReceiptNumber(checkpoint.highest);
        if (sale.receipt == 0)
            return outcome;
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(receiptFileName(sale.receipt), error)))
            break;
        receiptNumberTaken(sale.receipt); // made since the folder was scanned
    }
    faultPoint("sale-checked");
    JournalAppend appended;
    if (!appendToJournal(sale, appended))
        return outcome;
    // From here the sale is recorded; what cannot follow is undone while the
    // lock still hides the line from everyone.
    if (writeReceipt(sale) != ReceiptWrite::Written) {
        cutJournalTo(appended.before);
        return outcome;
    }
    const std::string lotsText = lotsFileText(lotsAfter);
    auto undoSale = [&] {
        std::remove(receiptFileName(sale.receipt).c_str());
        forgetReceiptScan();
        cutJournalTo(appended.before);
    };
    takeStock(sale, table, count);
    const std::string products = productsFileText(table, count);
    // lots.txt before products.txt, the folder synced once after both: a
    // crash may keep either rename without the other, as each file's state
    // is told apart on its own (the checkpoint's `lots` and `products`).
    // Both are replaced at every sale: each keeps a spare (spare_files.h).
    std::vector<FileContent> files;
    if (takesLots)
        files.push_back({LOTS_FILE, lotsText, false, true});
    files.push_back({PRODUCTS_FILE, products, false, true});
    bool folderSynced = false;
    const size_t renamed = replaceFilesAtomically(files, folderSynced);
    if (renamed < files.size()) {
        // products.txt was not replaced: nothing of the sale may stay. Should
        // lots.txt not go back either, the next start finishes nothing (the
        // line is gone) and the stock follows the lots taken.
        if (renamed > 0)
            replaceFileAtomically(LOTS_FILE, lotsBefore, false);
        undoSale();
        return outcome;
    }
    if (!folderSynced) {
        // Replaced, but the folder could not be synced: the sale stands,
        // and the checkpoint stays before it, so the next change checks it.
        outcome.receipt = sale.receipt;
        return outcome;
    }
    if (takesLots)
        lotsFileWritten(lotsText, lotsAfter);
    faultPoint("stock-taken");
    markComplete(checkpoint, sale.receipt, appended.after, appended.line, sha256Hex(products),
                 takesLots ? lotsText : lotsBefore);
    outcome.receipt = sale.receipt;
    return outcome;
}
