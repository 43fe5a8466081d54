/*
 * Finds and claims receipt numbers in the working folder. One directory scan marks in a bit vector
 * which numbers already have an entry with a matching name. firstFreeFrom walks that vector from a
 * start number, and writeNewReceipt tries each free number in turn with createNewFile, moving on
 * when a name has appeared since the scan.
 */
#include "receipt_files.h"

#include "store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The number a folder entry's name stands for, or 0 when it is no receipt
// name (a name with more leading zeros than "%04d" gives belongs to none).
int receiptNumberOf(const std::string& name)
{
    // The shortest name that can match is 15 characters: "receipt", four digits and ".txt".
    const std::string prefix = "receipt", suffix = ".txt";
    if (name.size() < prefix.size() + 4 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // More than 10 digits is refused before the loop, so the value stays well inside long long.
    if (digits.size() > 10)
        return 0;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    // Rebuilding the name rejects padded forms: "receipt00007.txt" reads as 7, but
    // receiptFileName(7) is "receipt0007.txt", so the answer is 0. Refusing INT_MAX keeps number +
    // 1 inside int for the resize and the caller's loop.
    if (value < 1 || value >= INT_MAX || receiptFileName(static_cast<int>(value)) != name)
        return 0;
    return static_cast<int>(value);
}

// Which numbers are taken, from one scan of the folder.
std::vector<bool> takenNumbers()
{
    std::vector<bool> taken;
    std::error_code error;
    // A read error ends the scan quietly, and the numbers seen until then still count.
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

int firstFreeFrom(const std::vector<bool>& taken, int from)
{
    int n = from;
    // Any number past the end of the vector is free. With 1 to 3 taken the vector has size 4, so
    // starting from 1 the loop stops at 4.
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

int firstFreeReceiptNumber() { return firstFreeFrom(takenNumbers(), 1); }

int writeNewReceipt(const std::function<std::string(int number)>& content)
{
    std::vector<bool> taken = takenNumbers();
    for (int n = firstFreeFrom(taken, 1); n > 0 && n < INT_MAX; n = firstFreeFrom(taken, n + 1)) {
        const std::string name = receiptFileName(n);
        bool exists = false;
        FILE* out = createNewFile(name.c_str(), exists);
        if (!out) {
            // Any failure other than the name already existing ends the attempt with 0.
            if (!exists)
                return 0;
            continue; // made since the scan, by another counter
        }
        // content is asked for only once a file is held, so the text carries the number actually
        // used.
        const std::string text = content(n);
        bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
#ifndef _WIN32
        ok = ok && fsync(fileno(out)) == 0;
#endif
        ok = std::fclose(out) == 0 && ok;
        if (!ok) {
            std::remove(name.c_str()); // a short receipt must not stand for a sale
            return 0;
        }
        return n;
    }
    return 0;
}
