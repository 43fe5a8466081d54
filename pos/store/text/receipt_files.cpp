/*
 * Maps receipt numbers to "receipt%04d.txt" names and back, finds free numbers by scanning the
 * working folder, and creates new receipts exclusively. The set of taken numbers is kept in `kept`
 * and reused while the folder's stat stamp is unchanged. After each of its own changes, the
 * program reports through folderChangedHere, which adopts the new stamp only when the kept scan
 * matched the stamp from just before. writeNewReceipt walks free numbers in the kept scan and
 * records the number it used there.
 */
#include "store/text/receipt_files.h"

#include "store/text/store_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

int receiptNumberOf(const std::string& name)
{
    const std::string prefix = "receipt", suffix = ".txt";
    // At least four digits are needed, as "%04d" always gives.
    if (name.size() < prefix.size() + 4 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Eleven or more digits cannot be below INT_MAX, and the check keeps `value` within long long.
    if (digits.size() > 10)
        return 0;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    // The round trip rejects extra leading zeros: "receipt00012.txt" reads as 12, but 12 formats
    // as "receipt0012.txt", so the answer is 0.
    if (value < 1 || value >= INT_MAX || receiptFileName(static_cast<int>(value)) != name)
        return 0;
    return static_cast<int>(value);
}

namespace {

// Which numbers are taken, from one scan of the folder.
std::vector<bool> takenNumbers()
{
    std::vector<bool> taken;
    std::error_code error;
    // A read error ends the loop quietly, leaving the numbers found so far.
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        int number = receiptNumberOf(it->path().filename().string());
        if (number <= 0)
            continue;
        if (static_cast<size_t>(number) >= taken.size())
            taken.resize(static_cast<size_t>(number) + 1, false);
        taken[static_cast<size_t>(number)] = true;
    }
    return taken;
}

// The last scan, good while the folder's stamp is `stamp`.
struct KeptScan {
    bool valid = false;
    FolderStamp stamp;
    std::vector<bool> taken;
};
KeptScan kept;

std::vector<bool>& scanUnlessKept()
{
    FolderStamp now = currentFolderStamp();
    // A negative modifiedSeconds means the stamp is unknown (stat failed, or Windows), so every
    // call rescans and the scan is never marked valid.
    if (!kept.valid || !(kept.stamp == now) || now.modifiedSeconds < 0) {
        kept.taken = takenNumbers();
        kept.stamp = now;
        kept.valid = now.modifiedSeconds >= 0;
    }
    return kept.taken;
}

int firstFreeFrom(const std::vector<bool>& taken, int from)
{
    int n = from;
    // This may return taken.size(): with taken {false, true, true} and `from` 1, the answer is 3.
    while (static_cast<size_t>(n) < taken.size() && taken[static_cast<size_t>(n)])
        ++n;
    return n;
}

} // namespace

std::string receiptFileName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "receipt%04d.txt", number);
    return name;
}

FolderStamp currentFolderStamp()
{
    FolderStamp stamp;
#ifndef _WIN32
    struct stat info;
    if (stat(".", &info) != 0)
        return stamp;
    stamp.modifiedSeconds = info.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
    stamp.changedSeconds = info.st_ctim.tv_sec;
    stamp.changedNanoseconds = info.st_ctim.tv_nsec;
    stamp.inode = info.st_ino;
    stamp.device = info.st_dev;
#endif
    return stamp; // on Windows the stamp stays unknown: every sale scans
}

void folderChangedHere(const FolderStamp& before)
{
    // When the stamps differ, something else changed the folder after the scan, so the next call
    // rescans.
    if (kept.valid && kept.stamp == before)
        kept.stamp = currentFolderStamp();
    else
        kept.valid = false;
}

void forgetReceiptScan() { kept.valid = false; }

int firstFreeReceiptNumber() { return firstFreeFrom(scanUnlessKept(), 1); }

int writeNewReceipt(const std::function<std::string(int number)>& content)
{
    std::vector<bool>& taken = scanUnlessKept();
    for (int n = firstFreeFrom(taken, 1); n > 0 && n < INT_MAX; n = firstFreeFrom(taken, n + 1)) {
        const std::string name = receiptFileName(n);
        bool exists = false;
        // This stamp is taken before the create, so that folderChangedHere can tell whether the
        // creation was the only change.
        const FolderStamp before = currentFolderStamp();
        FILE* out = createNewFile(name.c_str(), exists);
        if (!out) {
            // Any failure other than an existing name ends the attempt.
            if (!exists)
                return 0;
            kept.valid = false; // made since the scan, by someone else
            continue;
        }
        folderChangedHere(before);
        const std::string text = content(n);
        bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
#ifndef _WIN32
        ok = ok && fsync(fileno(out)) == 0;
#endif
        // fclose comes first in the expression, so the file is closed even after a failed write.
        ok = std::fclose(out) == 0 && ok;
        if (!ok) {
            std::remove(name.c_str()); // a short receipt must not stand for a sale
            kept.valid = false;
            return 0;
        }
        // `taken` refers to kept.taken, so the next call skips this number without a rescan.
        if (static_cast<size_t>(n) >= taken.size())
            taken.resize(static_cast<size_t>(n) + 1, false);
        taken[static_cast<size_t>(n)] = true;
        return n;
    }
    return 0;
}
