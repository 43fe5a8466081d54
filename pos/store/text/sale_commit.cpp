#include "store/text/sale_commit.h"

#include "store/store.h"
#include "store/text/checkpoint.h"
#include "store/text/fault_point.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "store/text/store_files.h"
#include "store/text/text_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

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

std::string productsHash()
{
    std::string text, error;
    readWholeFile(PRODUCTS_FILE, text, error);
    return sha256Hex(text);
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

// A checkpoint that takes every sale of the journal as it is now as complete.
bool startCheckpoint(Checkpoint& checkpoint)
{
    std::string text, error;
    if (readWholeFile(JOURNAL_FILE, text, error) == FileRead::Failed)
        return false;
    checkpoint = Checkpoint{};
    checkpoint.applied = journalSize();
    checkpoint.highest = highestReceiptIn(text);
    if (FILE* f = std::fopen(JOURNAL_FILE, "rb")) {
        std::string last;
        if (journalLineEndingAt(f, checkpoint.applied, last) && checkpoint.applied > 0)
            checkpoint.head = sha256Hex(last);
        std::fclose(f);
    }
    return writeCheckpoint(checkpoint, true);
}

enum class ReceiptWrite { Written, AlreadyThere, NameTaken, Failed };

// Writes the receipt of `sale` unless it is already there. A file of that
// name with other content is left as it is: pos writes each receipt whole,
// so it is no receipt of this sale.
ReceiptWrite writeReceipt(const JournalSale& sale)
{
    const std::string name = receiptFileName(sale.receipt);
    const std::string text = receiptText(sale);
    bool exists = false;
    if (createFileAtomically(name.c_str(), text, exists)) {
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
    return there == text ? ReceiptWrite::AlreadyThere : ReceiptWrite::NameTaken;
}

// Takes the stock of the sale ending at `saleEnd` from `table` (products.txt
// as read under this lock) and saves it. The checkpoint notes the step first,
// with products.txt as it was, so that a stop inside it is finished by taking
// the stock only if products.txt is still that.
bool takeStock(const JournalSale& sale, long long saleEnd, Checkpoint& checkpoint, Product* table, int count)
{
    checkpoint.pending = saleEnd;
    checkpoint.productsBefore = productsHash();
    if (!writeCheckpoint(checkpoint, true))
        return false;
    faultPoint("stock-pending");
    for (const JournalItem& item : sale.items) {
        // A product deleted since has no stock to take.
        if (Product* product = productOf(table, count, item.barcode)) {
            const long long left = static_cast<long long>(product->stock) - item.quantity;
            product->stock = static_cast<int>(std::max<long long>(left, INT_MIN));
        }
    }
    return replaceFileAtomically(PRODUCTS_FILE, productsFileText(table, count), false);
}

void markComplete(Checkpoint& checkpoint, const JournalSale& sale, long long saleEnd, const std::string& line)
{
    checkpoint.applied = saleEnd;
    checkpoint.head = sha256Hex(line);
    checkpoint.highest = std::max(checkpoint.highest, sale.receipt);
    checkpoint.pending = 0;
    checkpoint.productsBefore.clear();
    // Not synced: if it is lost, `pending` tells that the stock was taken.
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
    if (size == checkpoint.applied && checkpoint.pending == 0)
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
    if (tail.empty() && checkpoint.pending == 0) {
        checkpoint.applied = tailStart;
        return writeCheckpoint(checkpoint, true);
    }

    Product table[MAX_PRODUCTS];
    int count = 0;
    if (!readProductsInto(table, count))
        return false;
    // Only lines that read as sales of this chain are finished; what follows
    // a line that does not is left for the report to show.
    const JournalRead read = readJournal(tail, head);
    long long lineEnd = tailStart;
    size_t at = 0;
    for (const JournalSale& sale : read.sales) {
        const size_t end = tail.find('\n', at);
        const std::string line = tail.substr(at, end - at);
        lineEnd = tailStart + static_cast<long long>(end) + 1;
        at = end + 1;
        if (writeReceipt(sale) == ReceiptWrite::Failed) {
            reportUnfinished(sale.receipt);
            return false;
        }
        const bool stockTaken = checkpoint.pending == lineEnd && productsHash() != checkpoint.productsBefore;
        if (!stockTaken && !takeStock(sale, lineEnd, checkpoint, table, count)) {
            reportUnfinished(sale.receipt);
            return false;
        }
        markComplete(checkpoint, sale, lineEnd, line);
    }
    if (checkpoint.pending != 0) { // a step noted for a line that is gone
        checkpoint.pending = 0;
        checkpoint.productsBefore.clear();
        return writeCheckpoint(checkpoint, true);
    }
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
        if (target == PRODUCTS_FILE || target == CASHIERS_FILE || target == ADMINS_FILE ||
            target == CHECKPOINT_FILE || receiptNumberOf(target) > 0)
            std::remove(name.c_str());
    }
}

SaleOutcome text_store::commitSale(JournalSale& sale)
{
    SaleOutcome outcome;
    StoreLock lock; // numbers are taken, and the journal grows, one counter at a time
    if (!lock.held() || !finishCommittedSales())
        return outcome;
    Product table[MAX_PRODUCTS];
    int count = 0;
    if (!readProductsInto(table, count))
        return outcome;
    for (size_t i = 0; i < sale.items.size(); ++i) {
        const Product* product = productOf(table, count, sale.items[i].barcode);
        if (!product || product->stock < sale.items[i].quantity) {
            outcome.shortLine = static_cast<int>(i);
            outcome.available = product ? product->stock : 0;
            return outcome;
        }
    }
    Checkpoint checkpoint;
    if (readCheckpoint(checkpoint) != CheckpointRead::Ok && !startCheckpoint(checkpoint))
        return outcome;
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
    if (!takeStock(sale, appended.after, checkpoint, table, count)) {
        std::remove(receiptFileName(sale.receipt).c_str());
        forgetReceiptScan();
        cutJournalTo(appended.before);
        checkpoint.pending = 0;
        checkpoint.productsBefore.clear();
        writeCheckpoint(checkpoint, true);
        return outcome;
    }
    faultPoint("stock-taken");
    markComplete(checkpoint, sale, appended.after, appended.line);
    outcome.receipt = sale.receipt;
    return outcome;
}
