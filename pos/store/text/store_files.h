// The store folder's text files: products.txt, cashiers.txt, admins.txt, and
// the safe ways the text backend writes any file of the folder.
#pragma once

#include "store/store.h"

#include <cstdio>
#include <string>
#include <vector>

enum class FileRead { Ok, Missing, Failed };

// The whole file in binary (a CR before a line feed stays visible to the line
// readers on every system), without the UTF-8 byte-order mark that some
// editors put first. On failure `error` is "FILE: REASON".
FileRead readWholeFile(const char* fileName, std::string& text, std::string& error);

// products.txt into `table` (at most MAX_PRODUCTS), as loadProducts does for
// the shop's table: false, with the message printed, when it cannot be read.
bool readProductsInto(Product* table, int& count);
// The text of products.txt holding `table`.
std::string productsFileText(const Product* table, int count);
constexpr const char* PRODUCTS_FILE = "products.txt";
constexpr const char* CASHIERS_FILE = "cashiers.txt";
constexpr const char* ADMINS_FILE = "admins.txt";
constexpr const char* ACTIVITY_LOG_FILE = "cashier_logs.txt";
constexpr const char* LOTS_FILE = "lots.txt";
constexpr const char* STOCK_LOG_FILE = "stock_log.txt";

// lots.txt into `table` (no file: no lots), ordered by barcode, expiry
// date, code: false, with the message printed, when it cannot be read.
bool readLotsInto(std::vector<Lot>& table);
// lots.txt was just replaced by `text`, written as lotsFileText(`table`) from
// a table readLotsInto gave (then changed in quantities only): a read of the
// same text takes `table` without parsing it.
void lotsFileWritten(const std::string& text, const std::vector<Lot>& table);

// Under the lock, after the sales are complete: each product kept in lots
// gets the sum of its lots as its stock, saved when that changes anything.
// lots.txt is always replaced before products.txt, so this mends what a
// stop between the two left (lots.txt is then the one ahead).
bool matchStockToLots();
// The same for `table`: true when a stock was changed.
bool stockFollowsLots(Product* table, int count, const std::vector<Lot>& lots);

// Replaces `fileName` in the working folder as one step: the content goes to
// a new temporary file of a unique name beside it (FILE.<16 hex>.tmp), which
// is flushed, synced and renamed over it; the folder is synced after. A crash
// or a failed write leaves the old file whole. `secret` files are created
// readable by their owner only. False when anything failed.
bool replaceFileAtomically(const char* fileName, const std::string& content, bool secret);

// Replaces each of `files` as replaceFileAtomically does, in their order,
// with the folder synced once after the last rename (one wait on the disk
// fewer per file than one save after another). Answers how many were renamed: all of them, or the first few
// (none after a failed one, whose temporary file is gone). `folderSynced`
// is false when the folder sync (or anything before it) failed.
// `keepSpare`: the file is replaced often (a sale's stock step), so the
// replaced file is kept to be written over by the next replace
// (spare_files.h); never for a secret file, whose old copy would linger.
struct FileContent {
    const char* name;
    std::string content;
    bool secret = false;
    bool keepSpare = false;
};
size_t replaceFilesAtomically(const std::vector<FileContent>& files, bool& folderSynced);

// Writes `content` as a new file `fileName`, made here and now: never
// through a file, folder or link that holds the name (`exists` tells that
// case apart). Synced before the answer. A stop can leave the file short (a
// caller that can write it again says how it tells); a failed write removes it.
// `secret` as for replaceFileAtomically.
bool createNewFile(const char* fileName, const std::string& content, bool& exists,
                   bool secret = false);

// A new name FILE.<16 hex>.tmp beside `fileName`, different at each call.
std::string temporaryNameOf(const char* fileName);

// True when `name` is a temporary file of replaceFileAtomically, for a file
// named `target`.
bool isTemporaryFileOf(const std::string& name, std::string& target);

// Writes all of `content` to `fd`, going on after interrupted or short
// writes. False when the descriptor refuses it.
bool writeAllTo(int fd, const std::string& content);

// Syncs the working folder, so that names made or renamed in it survive a crash.
bool syncFolder();

// True while a StoreLock that could not be taken is open: loads and saves refuse.
bool storeLockRefused();
// True while this program holds the store lock.
bool storeLockHeld();
