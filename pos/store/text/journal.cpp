#include "store/text/journal.h"

#include "outside/commands.h"
#include "store/calendar_date.h"
#include "store/lot_rules.h"
#include "store/text/fault_point.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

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

// ---- a small reader for the journal's own JSON ----

struct Json {
    enum Kind { Null, Number, Text, Array, Object } kind = Null;
    long long number = 0;
    std::string text;
    std::vector<Json> items;
    // An object's members: names and values side by side (a pair would need
    // the complete type here).
    std::vector<std::string> names;
    std::vector<Json> values;

    const Json* member(const char* name) const
    {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return &values[i];
        }
        return nullptr;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    bool readDocument(Json& value)
    {
        return readValue(value, 0) && (skipBlanks(), pos_ == text_.size());
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }

    bool take(char c)
    {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool readString(std::string& out)
    {
        if (!take('"'))
            return false;
        while (pos_ < text_.size()) {
            // Plain characters up to the next quote or escape go in at once.
            size_t plain = pos_;
            while (plain < text_.size() && text_[plain] != '"' && text_[plain] != '\\' &&
                   static_cast<unsigned char>(text_[plain]) >= 0x20)
                ++plain;
            out.append(text_, pos_, plain - pos_);
            pos_ = plain;
            if (pos_ >= text_.size())
                return false;
            char c = text_[pos_++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size())
                return false;
            char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (pos_ + 4 > text_.size())
                    return false;
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    char h = text_[pos_++];
                    code <<= 4;
                    if (h >= '0' && h <= '9')
                        code |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        code |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        code |= static_cast<unsigned>(h - 'A' + 10);
                    else
                        return false;
                }
                if (code >= 0x80)
                    return false; // the journal escapes control characters only
                out += static_cast<char>(code);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    bool readValue(Json& value, int depth)
    {
        if (depth > 8)
            return false;
        skipBlanks();
        if (pos_ >= text_.size())
            return false;
        char c = text_[pos_];
        if (c == '"') {
            value.kind = Json::Text;
            return readString(value.text);
        }
        if (c == '{') {
            ++pos_;
            value.kind = Json::Object;
            if (take('}'))
                return true;
            do {
                std::string key;
                Json member;
                if (!readString(key) || !take(':') || !readValue(member, depth + 1))
                    return false;
                value.names.push_back(std::move(key));
                value.values.push_back(std::move(member));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++pos_;
            value.kind = Json::Array;
            if (take(']'))
                return true;
            do {
                Json item;
                if (!readValue(item, depth + 1))
                    return false;
                value.items.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        bool negative = c == '-';
        if (negative)
            ++pos_;
        size_t start = pos_;
        long long n = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            const int digit = text_[pos_++] - '0';
            if (n > (LLONG_MAX - digit) / 10)
                return false; // beyond 64 bits: no number the journal writes
            n = n * 10 + digit;
        }
        if (pos_ == start)
            return false;
        value.kind = Json::Number;
        value.number = negative ? -n : n;
        return true;
    }

    const std::string& text_;
    size_t pos_ = 0;
};

bool numberOf(const Json& object, const char* name, long long& out)
{
    const Json* v = object.member(name);
    if (!v || v->kind != Json::Number)
        return false;
    out = v->number;
    return true;
}

bool textOf(const Json& object, const char* name, std::string& out)
{
    const Json* v = object.member(name);
    if (!v || v->kind != Json::Text)
        return false;
    out = v->text;
    return true;
}

bool inRange(long long value, long long limit) { return value >= -limit && value <= limit; }

// The lots a sale line's units came from: valid codes and dates, each lot
// at least one unit, together the line's quantity.
bool lotsFrom(const Json& lots, JournalItem& item)
{
    if (lots.kind != Json::Array || lots.items.empty())
        return false;
    long long units = 0;
    for (const Json& lot : lots.items) {
        LotTaken taken;
        long long quantity = 0;
        if (lot.kind != Json::Object || !textOf(lot, "lot", taken.code) || !textOf(lot, "expiry", taken.expiry) ||
            !numberOf(lot, "quantity", quantity) || !validLotCode(taken.code) || !isCalendarDate(taken.expiry) ||
            quantity < 1 || quantity > item.quantity - units)
            return false;
        units += quantity;
        taken.quantity = static_cast<int>(quantity);
        item.lots.push_back(std::move(taken));
    }
    return units == item.quantity;
}

// A sale line holds only values pos itself can write: a receipt number and
// quantities within int, amounts within what one sale can reach.
bool saleFrom(const Json& line, JournalSale& sale)
{
    long long receipt = 0;
    const Json* items = line.member("lines");
    if (line.kind != Json::Object || !numberOf(line, "receipt", receipt) || !textOf(line, "time", sale.time) ||
        !textOf(line, "cashier", sale.cashier) || !items || items->kind != Json::Array ||
        !numberOf(line, "total", sale.total) || !numberOf(line, "taxable", sale.taxable) ||
        !numberOf(line, "vat", sale.vat) || !numberOf(line, "cash", sale.cash) ||
        !numberOf(line, "change", sale.change) || sale.time.size() < 10)
        return false;
    if (receipt < 1 || receipt >= INT_MAX)
        return false;
    for (Centavos amount : {sale.total, sale.taxable, sale.vat, sale.cash, sale.change}) {
        if (!inRange(amount, MAX_SALE_CENTAVOS))
            return false;
    }
    sale.receipt = static_cast<int>(receipt);
    for (const Json& item : items->items) {
        JournalItem entry;
        long long quantity = 0;
        if (item.kind != Json::Object || !textOf(item, "barcode", entry.barcode) || !textOf(item, "name", entry.name) ||
            !numberOf(item, "quantity", quantity) || !numberOf(item, "unit_price", entry.unitPrice) ||
            !numberOf(item, "amount", entry.amount))
            return false;
        if (quantity < 1 || quantity > INT_MAX || !inRange(entry.unitPrice, MAX_PRICE_CENTAVOS) ||
            !inRange(entry.amount, MAX_SALE_CENTAVOS))
            return false;
        entry.quantity = static_cast<int>(quantity);
        const Json* lots = item.member("lots");
        if (lots && !lotsFrom(*lots, entry))
            return false;
        sale.items.push_back(std::move(entry));
    }
    return true;
}

// Whatever a report adds up over the journal stays within 64 bits: the sum
// of the sizes of all amounts and quantities does.
struct JournalBudget {
    long long left = LLONG_MAX;
    bool take(long long value)
    {
        value = value < 0 ? -value : value;
        if (value > left)
            return false;
        left -= value;
        return true;
    }
    bool take(const JournalSale& sale)
    {
        bool ok = take(sale.total) && take(sale.taxable) && take(sale.vat);
        for (const JournalItem& item : sale.items)
            ok = ok && take(item.amount) && take(item.quantity);
        return ok;
    }
};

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
    unsigned char digest[32];
    unsigned int length = sizeof digest;
#ifdef _WIN32
    // The provider-handle calls exist since Vista (the one-call BCryptHash only since Windows 10).
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
                  BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
                  BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
                                                static_cast<ULONG>(text.size()), 0)) &&
                  BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash)
        BCryptDestroyHash(hash);
    if (algorithm)
        BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!hashed)
        return {}; // no digest is no chain link: callers compare, and an empty one never matches
#else
    // Fetched once: a report hashes every line of the journal twice.
    static EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_Digest(text.data(), text.size(), digest, &length, sha256, nullptr);
#endif
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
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

JournalRead readJournal(const std::string& text, const std::string& previousLine)
{
    JournalRead read;
    JournalBudget budget;
    std::string previous = previousLine;
    // A byte-order mark that an editor put first is no part of the first line.
    size_t start = previousLine.empty() && text.compare(0, 3, UTF8_BOM) == 0 ? 3 : 0;
    int lineNumber = 0;
    while (start < text.size()) {
        ++lineNumber;
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            read.brokenLine = lineNumber;
            read.why = "the line is cut off";
            return read;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::string expectedPrev =
            previous.empty() && lineNumber == 1 && previousLine.empty() ? NO_PREVIOUS : sha256Hex(previous);
        size_t hashAt = line.rfind(HASH_FIELD);
        Json value;
        JournalSale sale;
        if (hashAt == std::string::npos || line.size() != hashAt + HASH_FIELD.size() + 64 + 2 ||
            line.compare(line.size() - 2, 2, "\"}") != 0 ||
            line.compare(hashAt + HASH_FIELD.size(), 64, sha256Hex(line.substr(0, hashAt))) != 0) {
            read.brokenLine = lineNumber;
            read.why = "the line was changed after it was written";
            return read;
        }
        if (!JsonReader(line).readDocument(value) || !saleFrom(value, sale)) {
            read.brokenLine = lineNumber;
            read.why = "the line is not a sale";
            return read;
        }
        std::string prev;
        if (!textOf(value, "prev", prev) || prev != expectedPrev) {
            read.brokenLine = lineNumber;
            read.why = "the line before it is missing, moved or changed";
            return read;
        }
        if (!budget.take(sale)) {
            read.brokenLine = lineNumber;
            read.why = "the line is not a sale";
            return read;
        }
        read.sales.push_back(std::move(sale));
        read.hashes.push_back(line.substr(hashAt + HASH_FIELD.size(), 64));
        previous = line;
    }
    return read;
}
