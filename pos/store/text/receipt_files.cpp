#include "store/text/receipt_files.h"

#include "store/text/store_files.h"

#include <algorithm>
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

namespace {

// The numbers the folder's receipt names stand for, sorted: memory follows
// how many receipts there are, not how large their numbers are.
std::vector<int> takenNumbers()
{
    std::vector<int> taken;
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        int number = receiptNumberOf(it->path().filename().string());
        if (number > 0)
            taken.push_back(number);
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

// The last scan, good while the folder's stamp is `stamp`.
struct KeptScan {
    bool valid = false;
    FolderStamp stamp;
    std::vector<int> taken;
};
KeptScan kept;

std::vector<int>& scanUnlessKept()
{
    FolderStamp now = currentFolderStamp();
    if (!kept.valid || !(kept.stamp == now) || now.modifiedSeconds < 0) {
        kept.taken = takenNumbers();
        kept.stamp = now;
        kept.valid = now.modifiedSeconds >= 0;
    }
    return kept.taken;
}

// The lowest number from `from` up that `taken` does not hold; 0 when none
// is left below INT_MAX.
int firstFreeFrom(const std::vector<int>& taken, int from)
{
    long long n = from;
    for (auto it = std::lower_bound(taken.begin(), taken.end(), from); it != taken.end() && *it == n; ++it)
        ++n;
    return n < INT_MAX ? static_cast<int>(n) : 0;
}

} // namespace

int receiptNumberOf(const std::string& name)
{
    const std::string prefix = "receipt", suffix = ".txt";
    if (name.size() < prefix.size() + 4 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 10)
        return 0;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value >= INT_MAX || receiptFileName(static_cast<int>(value)) != name)
        return 0;
    return static_cast<int>(value);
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
    if (kept.valid && kept.stamp == before)
        kept.stamp = currentFolderStamp();
    else
        kept.valid = false;
}

void forgetReceiptScan() { kept.valid = false; }

int firstFreeReceiptNumber() { return firstFreeFrom(scanUnlessKept(), 1); }

int nextReceiptNumber(int highestRecorded)
{
    const std::vector<int>& taken = scanUnlessKept();
    int number = firstFreeFrom(taken, 1);
    if (number == 0 || number > highestRecorded)
        return number;
    long long highest = std::max<long long>(highestRecorded, taken.empty() ? 0 : taken.back());
    return highest + 1 < INT_MAX ? static_cast<int>(highest + 1) : 0;
}

void receiptNumberTaken(int number)
{
    std::vector<int>& taken = kept.taken;
    auto at = std::lower_bound(taken.begin(), taken.end(), number);
    if (at == taken.end() || *at != number)
        taken.insert(at, number);
}
