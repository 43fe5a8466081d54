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
#include <optional>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool text_store::readSalesJournal(const JournalSaleTaker& take, JournalEnd& end, std::string& why)
{
    std::optional<StoreLock> lock(std::in_place);
    JournalReader reader(take);
    if (!readJournalFile(reader, [&lock] { lock.reset(); }, why)) {
        why = std::string(JOURNAL_FILE) + ": " + why;
        return false;
    }
    end = reader.finish();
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

void text_store::startSums(const std::string&, const std::string&) {}

bool text_store::sumSales(long long, const SalesSums& journalSums, const std::string&, const std::string&,
                          SalesSums& sums, std::string&)
{
    sums = journalSums;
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
