/*
 * Reads the folder's whole text store into one StoreContents value, and writes such a value into a
 * folder as new files. readTextStore runs the text_store loaders for the four tables and copies
 * their global arrays, then takes the two logs, every receipt file and the journal byte for byte.
 * writeTextStore makes each non-empty part with createNewFile and lists every file made in
 * `written`. The journal comes last, followed by a checkpoint built from the same products and
 * lots it hashes, and then the folder sync.
 */
#include "store/text/text_contents.h"

#include "store/text/checkpoint.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "store/text/store_files.h"
#include "store/text/store_lines.h"
#include "store/text/text_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The file's bytes exactly (readWholeFile drops a byte-order mark, which
// would not come back out).
FileRead readExactly(const std::string& name, std::string& text, std::string& why)
{
    // Cleared first, so a missing file leaves empty text, which readTextStore keeps as an empty
    // log.
    text.clear();
    FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) {
        // A missing file is not an error and leaves `why` untouched; readReceipts relies on that
        // empty `why`.
        if (errno == ENOENT)
            return FileRead::Missing;
        why = name + ": " + std::strerror(errno);
        return FileRead::Failed;
    }
    char chunk[16384];
    // End of file and a read error both end the loop with 0; ferror tells them apart afterwards.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.append(chunk, n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        // ferror carries no reason, so the message uses EIO's text.
        why = name + ": " + std::strerror(EIO);
        return FileRead::Failed;
    }
    return FileRead::Ok;
}

bool readReceipts(std::vector<std::pair<int, std::string>>& receipts, std::string& why)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // An iteration error ends the loop and is reported after it.
    for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Names for which receiptNumberOf gives 0 or less are not receipt files and are passed
        // over.
        const int number = receiptNumberOf(name);
        if (number <= 0)
            continue;
        std::error_code statusError;
        // symlink_status does not follow links, so a link with a receipt's name is refused; a
        // status that cannot be read also counts as not a plain file.
        if (!fs::is_regular_file(fs::symlink_status(it->path(), statusError))) {
            why = name + " is not a plain file";
            return false;
        }
        std::string text;
        if (readExactly(name, text, why) != FileRead::Ok) {
            // Only a Missing read leaves `why` empty, meaning the file was listed and then
            // vanished.
            if (why.empty())
                why = name + ": it went away while the store was read";
            return false;
        }
        receipts.emplace_back(number, std::move(text));
    }
    if (error) {
        why = "the store folder: " + error.message();
        return false;
    }
    // Pairs sort on the number first, so receipts listed as 10 then 2 come out 2 then 10, whatever
    // order the folder gives.
    std::sort(receipts.begin(), receipts.end());
    return true;
}

bool readJournalLines(StoreContents& contents, std::string& why)
{
    std::string text;
    // A missing journal reads as empty text and so gives no lines.
    if (readExactly(JOURNAL_FILE, text, why) == FileRead::Failed)
        return false;
    if (!text.empty() && text.back() != '\n') {
        why = std::string(JOURNAL_FILE) + " ends in a line that was never completed";
        return false;
    }
    // Each line is kept without its line feed; the check above guarantees a final '\n', so find
    // never returns npos here.
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        contents.journalLines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    contents.journal = readJournal(text);
    return true;
}

bool writeNew(const std::string& name, const std::string& content, bool secret, std::vector<std::string>& written,
              std::string& why)
{
    bool exists = false;
    // createNewFile sets `exists` when the name is already taken; no file is ever replaced.
    if (createNewFile(name.c_str(), content, exists, secret)) {
        written.push_back(name);
        return true;
    }
    why = name + (exists ? ": a file of that name is already there" : ": it cannot be written");
    return false;
}

// The journal, and its checkpoint saying every sale of it is complete (its
// receipt is here and its stock was taken), as pos leaves them after a sale.
bool writeJournal(const StoreContents& contents, std::vector<std::string>& written, std::string& why)
{
    std::string journal;
    for (const std::string& line : contents.journalLines)
        journal += line + "\n";
    if (!writeNew(JOURNAL_FILE, journal, false, written, why))
        return false;
    Checkpoint checkpoint;
    // The whole journal counts as applied: lines "a" and "bc" give 5 bytes.
    checkpoint.applied = static_cast<long long>(journal.size());
    // writeTextStore calls this only with journal lines, so back() always has a line.
    checkpoint.head = sha256Hex(contents.journalLines.back());
    checkpoint.highest = highestJournalReceipt(contents.journal);
    checkpoint.products = sha256Hex(productsFileText(contents.products.data(), static_cast<int>(contents.products.size())));
    checkpoint.lots = lotsNote(lotsFileText(contents.lots));
    return writeNew(CHECKPOINT_FILE, checkpointRecord(checkpoint), false, written, why);
}

} // namespace

bool readTextStore(StoreContents& contents, std::string& why)
{
    // Reset so nothing from an earlier call survives a failed read.
    contents = StoreContents{};
    std::string adminsText;
    // Read ahead only to learn whether admins.txt exists; with createMissing false, a missing file
    // yields no admins.
    const FileRead adminsFile = readExactly(ADMINS_FILE, adminsText, why);
    if (adminsFile == FileRead::Failed)
        return false;
    if (!text_store::loadProducts() || !text_store::loadCashiers() || !text_store::loadAdmins(false) ||
        !text_store::loadLots()) {
        why = "a store file cannot be read (said above)";
        return false;
    }
    // The loaders fill the global tables, which are copied here.
    contents.products.assign(products, products + productCount);
    contents.cashiers.assign(cashiers, cashiers + cashierCount);
    if (adminsFile == FileRead::Ok)
        contents.admins.assign(admins, admins + adminCount);
    contents.lots = lots;
    if (readExactly(ACTIVITY_LOG_FILE, contents.activityLog, why) == FileRead::Failed ||
        readExactly(STOCK_LOG_FILE, contents.stockLog, why) == FileRead::Failed)
        return false;
    return readReceipts(contents.receipts, why) && readJournalLines(contents, why);
}

bool writeTextStore(const StoreContents& contents, std::vector<std::string>& written, std::string& why)
{
    std::string lines;
    // An empty table makes no file; `secret` is passed to createNewFile for cashiers and admins
    // only.
    auto table = [&](const char* name, const auto& records, auto lineOf, bool secret) {
        if (records.empty())
            return true;
        lines.clear();
        for (const auto& record : records)
            lines += lineOf(record);
        return writeNew(name, lines, secret, written, why);
    };
    if (!table(PRODUCTS_FILE, contents.products, productLine, false) ||
        !table(CASHIERS_FILE, contents.cashiers, cashierLine, true) ||
        !table(ADMINS_FILE, contents.admins, adminLine, true) || !table(LOTS_FILE, contents.lots, lotLine, false))
        return false;
    // Empty logs make no file, matching how a missing one reads back as empty.
    if (!contents.activityLog.empty() && !writeNew(ACTIVITY_LOG_FILE, contents.activityLog, false, written, why))
        return false;
    if (!contents.stockLog.empty() && !writeNew(STOCK_LOG_FILE, contents.stockLog, false, written, why))
        return false;
    for (const auto& [number, text] : contents.receipts) {
        if (!writeNew(receiptFileName(number), text, false, written, why))
            return false;
    }
    if (!contents.journalLines.empty() && !writeJournal(contents, written, why))
        return false;
    // A failed sync fails the whole write, with every file made still listed in `written`.
    if (!syncFolder()) {
        why = "the folder could not be synced";
        return false;
    }
    return true;
}

