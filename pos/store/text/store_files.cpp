/*
 * Holds the shop's tables in memory (products, lots, cashiers, admins, the cashier at the till)
 * and moves them between memory and the folder's text files. A load reads the whole file and
 * parses it into a scratch table. It copies the result in only when every line was taken, so a bad
 * file leaves both the table and the file as they were. Every save goes through
 * replaceFilesAtomically. Each file's content is written to a fresh temporary name or a kept
 * spare, all of them are synced, then they are renamed in order and the folder is synced once.
 * Loads and saves refuse while a store lock could not be taken.
 */
#include "store/text/store_files.h"

#include "store/default_admin.h"
#include "store/text/fault_point.h"
#include "store/text/receipt_files.h"
#include "store/text/sale_commit.h"
#include "store/text/spare_files.h"
#include "store/text/store_lines.h"
#include "store/text/text_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The shop's tables: only the first productCount, cashierCount and adminCount entries of the fixed
// arrays are in use.
Product products[MAX_PRODUCTS];
int productCount = 0;
std::vector<Lot> lots;
Cashier cashiers[MAX_CASHIERS];
int cashierCount = 0;
Admin admins[MAX_ADMINS];
int adminCount = 0;
// resetStore puts these back to 0 and "Unknown".
int cashierLoggedIn = 0;
char currentCashier[20] = "Unknown";

namespace {

// `error` is either "FILE: REASON" from readWholeFile or "FILE line N ..." from a parser.
void reportUnreadable(const std::string& error)
{
    std::printf("\xE2\x9D\x8C Cannot read %s. The file was left as it is; mend or move it and try again.\n",
                error.c_str());
}

// A missing file reads as empty text and so as zero records, returning true with `missing` set;
// loadAdmins relies on that to put in a default admin. False when the lock is refused, the file
// cannot be read, or any line is refused; `table` and `count` then keep their old values.
template <typename Record, typename Parse>
bool loadTable(const char* fileName, Record* table, int& count, int capacity, Parse parse, bool& missing)
{
    missing = false;
    // Refused without a message: nothing is read and nothing changes.
    if (storeLockRefused())
        return false;
    std::string text;
    std::string error;
    FileRead read = readWholeFile(fileName, text, error);
    missing = read == FileRead::Missing;
    if (read == FileRead::Failed) {
        reportUnreadable(error);
        return false;
    }
    // Parsed aside first: a bad line leaves the table as it was.
    static Record scratch[MAX_PRODUCTS];
    // The parser writes only into scratch. For example, a third line that fails leaves the first
    // two parsed records there and not in the table.
    FileParse<Record> parsed = parse(text, scratch, capacity);
    if (!parsed.error.empty()) {
        reportUnreadable(parsed.error);
        return false;
    }
    // Copied only after the whole file parsed, so the live table never holds half of a file.
    for (int i = 0; i < parsed.records; ++i)
        table[i] = scratch[i];
    count = parsed.records;
    return true;
}

#ifdef _WIN32
// Replaces an existing target in one move; write-through makes the call return only once the move
// is on disk.
bool renameOver(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Text mode: every line end is CR LF on disk, as Windows programs expect.
int openNewFile(const char* name, int mode) { return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, mode); }
// Windows has one flush for both data and metadata, so the two sync variants are the same call.
int syncFd(int fd) { return _commit(fd); }
int syncDataFd(int fd) { return _commit(fd); }
// No writeback hint on Windows; the sync after it does the waiting.
void startWriteback(int) {}
bool truncateFd(int fd, long long size) { return _chsize_s(fd, size) == 0; }
int closeFd(int fd) { return _close(fd); }
int writeFd(int fd, const char* data, size_t size) { return _write(fd, data, static_cast<unsigned>(size)); }
bool syncFolderHere() { return true; } // MOVEFILE_WRITE_THROUGH already waits for the rename
#else
// On POSIX, rename replaces an existing target in one step: a reader sees either the old file or
// the new one.
bool renameOver(const char* from, const char* to) { return std::rename(from, to) == 0; }

// O_EXCL with O_NOFOLLOW: never through a name someone planted, file or link.
int openNewFile(const char* name, int mode)
{
    return open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}
int syncFd(int fd) { return fsync(fd); }
// fdatasync skips metadata that is not needed to read the data back. It is used only for a spare
// written over whose size and mode are unchanged.
int syncDataFd(int fd) { return fdatasync(fd); }
void startWriteback(int fd)
{
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // a hint only: the sync after it waits
#else
    (void)fd;
#endif
}
bool truncateFd(int fd, long long size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }
int closeFd(int fd) { return close(fd); }
ssize_t writeFd(int fd, const char* data, size_t size) { return write(fd, data, size); }

// The rename itself lives in the folder: sync it too, so it survives a crash.
bool syncFolderHere()
{
    // Every store file name is relative to the working folder, so "." is the folder holding every
    // rename.
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}
#endif

// A temporary name beside `fileName` that no one holds, created and open.
int openTemporaryFile(const char* fileName, bool secret, std::string& tempName)
{
    // Each attempt draws a new random name. EEXIST means the name is taken, so another is tried;
    // any other error gives up at once, as does a 100th collision.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryNameOf(fileName);
        // 0600 makes a secret file readable by its owner only; 0666 is narrowed by the process
        // umask as usual.
        int fd = openNewFile(name.c_str(), secret ? 0600 : 0666);
        if (fd >= 0) {
            tempName = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Every line ends in a newline, so an empty table gives empty text, which a load reads back as
// zero records.
std::string allLines(const Product* table, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += productLine(table[i]);
    return text;
}

std::string allLines(const Cashier* table, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += cashierLine(table[i]);
    return text;
}

std::string allLines(const Admin* table, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += adminLine(table[i]);
    return text;
}

} // namespace

std::string temporaryNameOf(const char* fileName)
{
    // A unique name per save: two processes, or a name planted beforehand,
    // can never make one save write into another's file.
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[32];
    // For a draw of 255 this gives ".00000000000000ff.tmp": always 16 lower-case hex digits, the
    // exact shape isTemporaryFileOf accepts.
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    return fileName + std::string(suffix);
}

bool writeAllTo(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        auto n = writeFd(fd, content.data() + done, content.size() - done);
        // A write interrupted by a signal before writing anything is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written also counts as failure, so a descriptor that accepts nothing cannot
        // loop forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

FileRead readWholeFile(const char* fileName, std::string& text, std::string& error)
{
    text.clear();
    FILE* in = std::fopen(fileName, "rb");
    if (!in) {
        // Only a missing file counts as Missing; any other open error, such as a denied
        // permission, is Failed.
        if (errno == ENOENT)
            return FileRead::Missing;
        error = std::string(fileName) + ": " + std::strerror(errno);
        return FileRead::Failed;
    }
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        text.append(chunk, n);
    // errno is taken before fclose, which may change it.
    bool failed = std::ferror(in) != 0;
    int readErrno = errno;
    std::fclose(in);
    if (failed) {
        error = std::string(fileName) + ": " + std::strerror(readErrno);
        return FileRead::Failed;
    }
    // Strips a UTF-8 byte-order mark so that the first field of the first line does not start with
    // it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return FileRead::Ok;
}

bool syncFolder() { return syncFolderHere(); }

// True only when the one file was renamed and the folder sync after it also succeeded.
bool replaceFileAtomically(const char* fileName, const std::string& content, bool secret)
{
    bool folderSynced = false;
    return replaceFilesAtomically({{fileName, content, secret}}, folderSynced) == 1 && folderSynced;
}

size_t replaceFilesAtomically(const std::vector<FileContent>& files, bool& folderSynced)
{
    folderSynced = false;
    // A refused lock touches no file and renames nothing.
    if (storeLockRefused())
        return 0;
    const FolderStamp before = currentFolderStamp();
    std::vector<std::string> tempNames(files.size());
    std::vector<int> fds(files.size(), -1);
    // A spare written over as it was needs only its data synced: its size
    // and blocks go with the data, its mode is the file's already.
    std::vector<bool> dataOnly(files.size(), false);
    bool ok = true;
    for (size_t i = 0; ok && i < files.size(); ++i) {
        // -1 means no spare is used. A spare's real size goes here, and the truncation below
        // depends on it.
        long long spareSize = -1;
        // Secret files never get a spare, so their old content is never kept under a second name.
        if (files[i].keepSpare && !files[i].secret)
            fds[i] = openSpareOf(files[i].name, tempNames[i], spareSize);
        if (fds[i] < 0)
            fds[i] = openTemporaryFile(files[i].name, files[i].secret, tempNames[i]);
        // The first file that cannot be opened or written stops this loop. Later files keep fd -1
        // and an empty temporary name.
        ok = fds[i] >= 0;
        dataOnly[i] = ok && spareSize >= 0;
#ifndef _WIN32
        // The new file takes over the permissions of the one it replaces, as a
        // rewrite in place would keep them.
        struct stat old, now;
        // Copying the mode is a metadata change, so that file then needs a full fsync rather than
        // the data-only sync.
        if (ok && stat(files[i].name, &old) == 0 && fstat(fds[i], &now) == 0 &&
            (old.st_mode & 07777) != (now.st_mode & 07777)) {
            fchmod(fds[i], old.st_mode & 07777);
            dataOnly[i] = false;
        }
#endif
        ok = ok && writeAllTo(fds[i], files[i].content);
        // A spare longer than the new content must be cut. For example, a 120-byte spare written
        // with 100 bytes would otherwise keep 20 old bytes at its end.
        if (ok && spareSize > static_cast<long long>(files[i].content.size()))
            ok = truncateFd(fds[i], static_cast<long long>(files[i].content.size()));
        if (ok)
            startWriteback(fds[i]); // every file on its way before the first wait
    }
    // All data first, then the renames: no rename ever names a file whose
    // data may still be missing after a crash.
    for (size_t i = 0; i < files.size(); ++i) {
        // Once anything has failed, no more syncs are done, but every descriptor that was opened
        // is still closed.
        ok = ok && (dataOnly[i] ? syncDataFd(fds[i]) : syncFd(fds[i])) == 0;
        if (fds[i] >= 0)
            ok = closeFd(fds[i]) == 0 && ok;
    }
    size_t renamed = 0;
    // Renames follow the order of `files` and stop at the first one that fails, so the ones
    // renamed are always a leading run.
    for (size_t i = 0; ok && i < files.size(); ++i) {
        // The hard link is made before the rename, while the name still holds the old file; after
        // the rename the link is that file's only name.
        const std::string spare = files[i].keepSpare && !files[i].secret ? linkSpareOf(files[i].name) : "";
        faultPoint("save-written", files[i].name);
        ok = renameOver(tempNames[i].c_str(), files[i].name);
        // Given the rename's outcome, spareLinked either keeps the link as the spare or removes
        // it, because after a failed rename the link still names the live file.
        spareLinked(files[i].name, spare, ok);
        renamed += ok ? 1 : 0;
    }
    // Removes the temporary file of the failed file and of every file after it. A file whose
    // opening failed has an empty name here.
    for (size_t i = renamed; i < files.size(); ++i) {
        if (!tempNames[i].empty())
            std::remove(tempNames[i].c_str());
    }
    // A partial save reports an empty stamp to folderChangedHere and leaves `folderSynced` false.
    if (renamed < files.size()) {
        folderChangedHere(FolderStamp{});
        return renamed;
    }
    // Only a complete save passes the stamp taken before the writes, then syncs the folder.
    folderChangedHere(before);
    folderSynced = syncFolderHere();
    return renamed;
}

bool createNewFile(const char* fileName, const std::string& content, bool& exists, bool secret)
{
    exists = false;
    if (storeLockRefused())
        return false;
    const FolderStamp before = currentFolderStamp();
    // O_EXCL makes the call fail when anything already holds the name.
    int fd = openNewFile(fileName, secret ? 0600 : 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        return false;
    }
    // The folder change is reported as soon as the file exists, before any content is written.
    folderChangedHere(before);
    faultPoint("create-opened", fileName);
    bool ok = writeAllTo(fd, content) && syncFd(fd) == 0;
    ok = closeFd(fd) == 0 && ok;
    // A failed write or sync removes the short file and reports the folder change with an empty
    // stamp.
    if (!ok) {
        std::remove(fileName);
        folderChangedHere(FolderStamp{});
        return false;
    }
    faultPoint("create-written", fileName);
    return true;
}

bool isTemporaryFileOf(const std::string& name, std::string& target)
{
    const size_t suffix = 1 + 16 + 4; // ".<16 hex>.tmp"
    // Takes "products.txt.00000000000000ff.tmp" to "products.txt". The 21-character suffix must
    // leave a non-empty target and must begin with a dot.
    if (name.size() <= suffix || name.compare(name.size() - 4, 4, ".tmp") != 0 || name[name.size() - suffix] != '.')
        return false;
    // Upper-case hex is refused because temporaryNameOf writes only lower case.
    for (size_t i = name.size() - suffix + 1; i < name.size() - 4; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    target = name.substr(0, name.size() - suffix);
    return true;
}

// As loadTable: a missing products.txt gives an empty table and true.
bool readProductsInto(Product* table, int& count)
{
    bool missing = false;
    return loadTable(PRODUCTS_FILE, table, count, MAX_PRODUCTS, parseProductsFile, missing);
}

std::string productsFileText(const Product* table, int count) { return allLines(table, count); }

namespace text_store {

bool loadProducts()
{
    bool missing = false;
    return loadTable(PRODUCTS_FILE, products, productCount, MAX_PRODUCTS, parseProductsFile, missing);
}

bool loadCashiers()
{
    bool missing = false;
    return loadTable(CASHIERS_FILE, cashiers, cashierCount, MAX_CASHIERS, parseCashiersFile, missing);
}

// A missing admins.txt (and only that case, not a failed read) gives the default master admin as
// the only admin. It is written to disk only when createMissing is set.
bool loadAdmins(bool createMissing)
{
    bool missing = false;
    if (!loadTable(ADMINS_FILE, admins, adminCount, MAX_ADMINS, parseAdminsFile, missing))
        return false;
    if (missing) {
        admins[0] = defaultMasterAdmin();
        adminCount = 1;
        if (createMissing)
            saveAdmins();
    }
    return true;
}

// Each step runs only if the ones before it succeeded, so a failure leaves the later tables as
// they were.
bool reloadStore()
{
    // A sale another program committed but could not complete is completed first.
    if (!storeLockHeld())
        return loadProducts() && loadCashiers() && loadAdmins() && loadLots();
    // With the lock held, committed sales are completed before loading, and stock is matched to
    // the lots after all tables are loaded.
    return finishCommittedSales() && loadProducts() && loadCashiers() && loadAdmins() && loadLots() &&
           matchStockToLots();
}

bool saveProducts()
{
    // A deleted product's lots go with it, first (lot_store.cpp says why).
    std::vector<Lot> kept;
    // A lot is kept only when some product in the table has its barcode.
    for (const Lot& lot : lots) {
        if (std::any_of(products, products + productCount, [&](const Product& p) { return lot.barcode == p.barcode; }))
            kept.push_back(lot);
    }
    // lots.txt is written only when a lot was dropped, and always before products.txt. If it
    // fails, neither file changes and the in-memory lots stay as they were.
    if (kept.size() != lots.size()) {
        if (!replaceFileAtomically(LOTS_FILE, lotsFileText(kept), false)) {
            std::printf("Error saving product data!\n");
            return false;
        }
        // Memory follows the file only after the file was written.
        lots = std::move(kept);
    }
    if (replaceFileAtomically(PRODUCTS_FILE, allLines(products, productCount), false))
        return true;
    std::printf("Error saving product data!\n");
    return false;
}

bool saveCashiers()
{
    // Cashier and admin files are secret: created readable by their owner only, with no spare
    // kept.
    if (replaceFileAtomically(CASHIERS_FILE, allLines(cashiers, cashierCount), true))
        return true;
    std::printf("Error saving cashier data!\n");
    return false;
}

bool saveAdmins()
{
    if (replaceFileAtomically(ADMINS_FILE, allLines(admins, adminCount), true))
        return true;
    std::printf("Error saving admin data!\n");
    return false;
}

// Only memory is emptied; the files in the folder are left untouched.
void resetStore()
{
    productCount = 0;
    lots.clear();
    cashierCount = 0;
    adminCount = 0;
    cashierLoggedIn = 0;
    std::strcpy(currentCashier, "Unknown");
    forgetReceiptScan();
}

} // namespace text_store
