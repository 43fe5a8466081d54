#include "store/text/journal.h"

#include "outside/commands.h"
#include "store/sha256.h"
#include "store/text/fault_point.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string NO_PREVIOUS(64, '0');
const std::string HASH_FIELD = ",\"hash\":\"";
const char* const UTF8_BOM = "\xEF\xBB\xBF";

#ifdef _WIN32
bool seekTo(FILE* f, long long at) { return _fseeki64(f, at, SEEK_SET) == 0; }
long long sizeOf(FILE* f) { return _fseeki64(f, 0, SEEK_END) == 0 ? _ftelli64(f) : -1; }
#else
bool seekTo(FILE* f, long long at) { return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0; }
long long sizeOf(FILE* f) { return fseeko(f, 0, SEEK_END) == 0 ? static_cast<long long>(ftello(f)) : -1; }
#endif

// The last line of the journal file (empty when there is none), read from
// its end so that a long journal costs no more than a short one. A last line
// without its line end is `cutOff`.
bool lastLine(FILE* f, std::string& line, bool& cutOff)
{
    line.clear();
    cutOff = false;
    long long size = sizeOf(f);
    if (size <= 0)
        return size == 0;
    char last = 0;
    if (!seekTo(f, size - 1) || std::fread(&last, 1, 1, f) != 1)
        return false;
    if (last == '\n')
        return journalLineEndingAt(f, size, line);
    // A cut last line is still the line the next one follows.
    cutOff = true;
    std::string upToCut;
    if (!journalLineEndingAt(f, size + 1, upToCut))
        return false;
    line = upToCut;
    return true;
}

} // namespace

std::string sha256Hex(const std::string& text)
{
    Sha256 hasher;
    Sha256Digest digest;
    hasher.start();
    hasher.add(text);
    return hasher.finish(digest) ? hexOf(digest) : std::string(); // an empty one never matches a link
}

std::string journalTime(long long when)
{
    std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // The offset is the local clock's distance from UTC, worked out here:
    // strftime's %z gives the zone's name, not its offset, in the Windows C library.
    using namespace std::chrono;
    const sys_days day{year{local.tm_year + 1900} / month(static_cast<unsigned>(local.tm_mon + 1)) /
                       static_cast<unsigned>(local.tm_mday)};
    const long long localSeconds = day.time_since_epoch().count() * 86400LL + local.tm_hour * 3600 +
                                   local.tm_min * 60 + local.tm_sec;
    const long long offsetMinutes = (localSeconds - static_cast<long long>(t)) / 60;
    const long long distance = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    char offset[40];
    std::snprintf(offset, sizeof offset, "%c%02lld:%02lld", offsetMinutes < 0 ? '-' : '+', distance / 60,
                  distance % 60); // ISO 8601 writes the offset +08:00
    return text + std::string(offset);
}

std::string journalLine(const JournalSale& sale, const std::string& previous)
{
    std::string line = "{\"prev\":\"" + (previous.empty() ? NO_PREVIOUS : sha256Hex(previous)) + "\"";
    line += ",\"receipt\":" + std::to_string(sale.receipt);
    line += ",\"time\":\"" + jsonEscape(sale.time) + "\"";
    line += ",\"cashier\":\"" + jsonEscape(sale.cashier) + "\"";
    line += ",\"lines\":[";
    for (size_t i = 0; i < sale.items.size(); ++i) {
        const JournalItem& item = sale.items[i];
        line += std::string(i ? "," : "") + "{\"barcode\":\"" + jsonEscape(item.barcode) + "\",\"name\":\"" +
                jsonEscape(item.name) + "\",\"quantity\":" + std::to_string(item.quantity) +
                ",\"unit_price\":" + std::to_string(item.unitPrice) + ",\"amount\":" + std::to_string(item.amount);
        // Only a product kept in lots names them: other lines stay as they
        // always were, so the hashes of older journals still hold.
        if (!item.lots.empty()) {
            line += ",\"lots\":[";
            for (size_t k = 0; k < item.lots.size(); ++k) {
                const LotTaken& lot = item.lots[k];
                line += std::string(k ? "," : "") + "{\"lot\":\"" + jsonEscape(lot.code) + "\",\"expiry\":\"" +
                        jsonEscape(lot.expiry) + "\",\"quantity\":" + std::to_string(lot.quantity) + "}";
            }
            line += "]";
        }
        line += "}";
    }
    line += "],\"total\":" + std::to_string(sale.total) + ",\"taxable\":" + std::to_string(sale.taxable) +
            ",\"vat\":" + std::to_string(sale.vat) + ",\"cash\":" + std::to_string(sale.cash) +
            ",\"change\":" + std::to_string(sale.change);
    return line + HASH_FIELD + sha256Hex(line) + "\"}";
}

bool readJournalFile(JournalReader& reader, const std::function<void()>& unlock, std::string& why)
{
    FILE* f = std::fopen(JOURNAL_FILE, "rb");
    if (!f) {
        if (errno == ENOENT)
            return true;
        why = std::strerror(errno);
        return false;
    }
    // Changes only ever append to the journal, or cut what follows its last
    // line end (a line a stopped counter never finished). So when the
    // journal ends in a line end, its bytes up to there stay as they are:
    // those are read without holding up the counters. A journal that does
    // not is read whole under the lock.
    long long size = sizeOf(f);
    char last = 0;
    const bool settled = size == 0 || (size > 0 && seekTo(f, size - 1) && std::fread(&last, 1, 1, f) == 1 && last == '\n');
    if (settled)
        unlock();
    bool ok = seekTo(f, 0);
    errno = 0;
    std::vector<char> piece(1 << 20);
    // No further than the size seen under the lock: what follows came after.
    for (long long left = settled ? size : LLONG_MAX; ok && left > 0;) {
        const size_t n = std::fread(piece.data(), 1, static_cast<size_t>(std::min<long long>(left, piece.size())), f);
        if (n == 0)
            break;
        left -= static_cast<long long>(n);
        if (!reader.read(std::string_view(piece.data(), n)))
            break; // broken: the rest is not read
    }
    ok = ok && !std::ferror(f);
    if (!ok)
        why = std::strerror(errno != 0 ? errno : EIO);
    std::fclose(f);
    return ok;
}

bool journalLineEndingAt(FILE* f, long long end, std::string& line)
{
    line.clear();
    if (end <= 0)
        return end == 0;
    long long chunk = 4096;
    for (;;) {
        const long long from = end - 1 > chunk ? end - 1 - chunk : 0;
        // The bytes from..end-1, the last being the line feed (or, just past
        // a cut last line, the file's end).
        std::string tail(static_cast<size_t>(end - 1 - from), '\0');
        if (!seekTo(f, from) || std::fread(tail.data(), 1, tail.size(), f) != tail.size())
            return false;
        const size_t start = tail.rfind('\n');
        if (start != std::string::npos || from == 0) {
            line = start == std::string::npos ? tail : tail.substr(start + 1);
            if (start == std::string::npos && line.compare(0, 3, UTF8_BOM) == 0)
                line.erase(0, 3);
            return true;
        }
        chunk *= 4;
    }
}

bool appendToJournal(const JournalSale& sale, JournalAppend& appended)
{
#ifdef _WIN32
    FILE* f = std::fopen(JOURNAL_FILE, "a+b");
#else
    int fd = open(JOURNAL_FILE, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    FILE* f = fd >= 0 ? fdopen(fd, "a+b") : nullptr;
    if (!f && fd >= 0)
        close(fd);
#endif
    if (!f)
        return false;
    std::string previous;
    bool cutOff = false;
    bool ok = lastLine(f, previous, cutOff);
    const long long oldSize = ok ? sizeOf(f) : -1;
    ok = ok && oldSize >= 0;
    if (ok) {
        // After a cut last line the new one still starts a line of its own;
        // the report then shows the break where the cut is.
        appended.line = journalLine(sale, previous);
        const std::string text = (cutOff ? "\n" : "") + appended.line + "\n";
#ifdef ORVA_FAULT_POINTS
        // Written in two halves in test builds, so that a stop can cut the line.
        const size_t half = text.size() / 2;
        ok = std::fwrite(text.data(), 1, half, f) == half && std::fflush(f) == 0;
        faultPoint("journal-half-written");
        ok = ok && std::fwrite(text.data() + half, 1, text.size() - half, f) == text.size() - half;
#else
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
#endif
        ok = ok && std::fflush(f) == 0;
        if (ok)
            faultPoint("journal-written");
#ifdef _WIN32
        ok = ok && _commit(_fileno(f)) == 0;
#else
        ok = ok && fsync(fileno(f)) == 0;
#endif
        appended.before = oldSize;
        appended.after = oldSize + static_cast<long long>(text.size());
        if (!ok) {
            std::clearerr(f);
#ifdef _WIN32
            (void)_chsize_s(_fileno(f), oldSize);
#else
            (void)!ftruncate(fileno(f), oldSize); // a cut line would break the chain
#endif
        }
    }
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        faultPoint("journal-synced");
    return ok;
}

bool cutJournalTo(long long size)
{
#ifdef _WIN32
    int fd = _open(JOURNAL_FILE, _O_RDWR | _O_BINARY);
    if (fd < 0)
        return false;
    bool ok = _chsize_s(fd, size) == 0 && _commit(fd) == 0;
    _close(fd);
#else
    int fd = open(JOURNAL_FILE, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
    close(fd);
#endif
    return ok;
}
