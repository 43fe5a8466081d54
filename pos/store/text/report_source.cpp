// The text store's side of what `pos report` reads, and the one new file it
// writes.
#include "store/store.h"

#include "store/text/file_text.h"
#include "store/text/journal.h"
#include "store/text/receipt_files.h"
#include "store/text/store_files.h"
#include "store/text/store_lock.h"
#include "store/text/text_store.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool text_store::readSalesJournal(JournalRead& journal, std::string& why)
{
    std::string text;
    FileTextRead read;
    {
        StoreLock lock;
        read = readFileText(JOURNAL_FILE, text, why);
    }
    if (read == FileTextRead::Failed) {
        why = std::string(JOURNAL_FILE) + ": " + why;
        return false;
    }
    journal = readJournal(text);
    return true;
}

std::vector<int> text_store::storedReceiptNumbers()
{
    std::vector<int> numbers;
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const int number = receiptNumberOf(it->path().filename().string());
        if (number > 0)
            numbers.push_back(number);
    }
    return numbers;
}

bool text_store::sumSales(const JournalRead& journal, const std::string& from, const std::string& to,
                          SalesSums& sums, std::string&)
{
    sums = sumJournalSales(journal.sales, from, to);
    return true;
}

bool writeNewFile(const std::string& fileName, const std::string& content, std::string& why)
{
#ifdef _WIN32
    const int fd = _open(fileName.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
#else
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
    if (fd < 0) {
        why = errno == EEXIST ? "it already exists" : std::strerror(errno);
        return false;
    }
    bool ok = writeAllTo(fd, content);
    int error = errno;
#ifdef _WIN32
    if (_close(fd) != 0 && ok) {
#else
    if (close(fd) != 0 && ok) {
#endif
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::remove(fileName.c_str()); // half a CSV would read as fewer sales
        why = std::strerror(error);
    }
    return ok;
}
