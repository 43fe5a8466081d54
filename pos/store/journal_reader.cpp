#include "store/journal_reader.h"

#include "store/calendar_date.h"
#include "store/lot_rules.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view HASH_FIELD = ",\"hash\":\"";
constexpr std::string_view LINE_END = "\"}";
// A line ends in its hash field: the field's name, 64 hex digits, "}.
constexpr size_t HASH_TAIL = HASH_FIELD.size() + 64 + LINE_END.size();
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

constexpr const char* CHANGED = "the line was changed after it was written";
constexpr const char* NOT_A_SALE = "the line is not a sale";
constexpr const char* UNLINKED = "the line before it is missing, moved or changed";

// Values nest at most this deep: pos writes three levels and lots two more.
constexpr int MAX_DEPTH = 8;

bool inRange(long long value, long long limit) { return value >= -limit && value <= limit; }

// Whether a member's name is `word`; with the length known here the bytes
// are compared in line rather than by a call per name tried.
template <size_t N>
bool is(std::string_view name, const char (&word)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
}

// The bytes that end a text's plain run: its closing quote, an escape, a
// control character. One look-up a byte: most of a line is texts.
struct TextStops {
    bool stops[256] = {};
    constexpr TextStops()
    {
        for (int c = 0; c < 0x20; ++c)
            stops[c] = true;
        stops[static_cast<unsigned char>('"')] = stops[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr TextStops TEXT_STOPS;

// Where the plain run of a text that starts at `at` ends: the first stop byte,
// or the text's end. Eight bytes a step where the machine's words are
// little-endian (the lowest flagged byte is then the first in the line).
size_t plainRunEnd(std::string_view text, size_t at)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
        while (at + 8 <= text.size()) {
            uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            // A byte's high bit is set where it is below 0x20, a quote or a
            // backslash; the lowest such flag is always exact.
            const uint64_t quote = word ^ (ONES * '"'), backslash = word ^ (ONES * '\\');
            const uint64_t stops =
                (((word - ONES * 0x20) & ~word) | ((quote - ONES) & ~quote) | ((backslash - ONES) & ~backslash)) &
                HIGHS;
            if (stops)
                return at + static_cast<size_t>(std::countr_zero(stops) / 8);
            at += 8;
        }
    }
    while (at < text.size() && !TEXT_STOPS.stops[static_cast<unsigned char>(text[at])])
        ++at;
    return at;
}

// Reads one line's JSON straight into a JournalSale, building no tree. The
// JSON is the journal's own subset: objects, arrays, texts and whole numbers
// within 64 bits, blanks (spaces, tabs) between them, no true, false or
// null. Within an object the first member of a name counts and any others,
// like names pos does not write, are only checked to be JSON.
class SaleParser {
public:
    // Whether "prev" was there as a text, and which.
    enum class Prev { Missing, NotText, Text };

    // False when `line` is not a sale pos could have written.
    bool parse(std::string_view line, JournalSale& sale)
    {
        text_ = line;
        at_ = 0;
        prev_ = Prev::Missing;
        sale.time.clear();
        sale.cashier.clear();
        sale.items.clear();
        long long receipt = 0;
        unsigned seen = 0;
        constexpr unsigned RECEIPT = 1, TIME = 2, CASHIER = 4, LINES = 8, TOTAL = 16, TAXABLE = 32, VAT = 64,
                           CASH = 128, CHANGE = 256, PREV = 512, ALL = 511; // ALL: every one but "prev"
        auto member = [&](std::string_view name, int depth) {
            const unsigned field = is(name, "receipt")    ? RECEIPT
                                   : is(name, "time")     ? TIME
                                   : is(name, "cashier")  ? CASHIER
                                   : is(name, "lines")    ? LINES
                                   : is(name, "total")    ? TOTAL
                                   : is(name, "taxable")  ? TAXABLE
                                   : is(name, "vat")      ? VAT
                                   : is(name, "cash")     ? CASH
                                   : is(name, "change")   ? CHANGE
                                   : is(name, "prev")     ? PREV
                                                        : 0;
            if (field == 0 || (seen & field))
                return skipValue(depth);
            seen |= field;
            switch (field) {
            case RECEIPT: return numberValue(receipt);
            case TIME: return textValue(sale.time);
            case CASHIER: return textValue(sale.cashier);
            case LINES: return next() == '[' && readArray(depth, [&](int d) { return readItem(d, sale); });
            case TOTAL: return numberValue(sale.total);
            case TAXABLE: return numberValue(sale.taxable);
            case VAT: return numberValue(sale.vat);
            case CASH: return numberValue(sale.cash);
            case CHANGE: return numberValue(sale.change);
            default: // PREV: not a text is a broken link, not a broken sale
                if (next() != '"') {
                    prev_ = Prev::NotText;
                    return skipValue(depth);
                }
                prev_ = Prev::Text;
                return textValue(prevText_);
            }
        };
        if (next() != '{' || !readObject(0, member) || (skipBlanks(), at_ != text_.size()))
            return false;
        if ((seen & ALL) != ALL || sale.time.size() < 10 || receipt < 1 || receipt >= INT_MAX)
            return false;
        // A sale line holds only values pos itself can write: a receipt
        // number and quantities within int, amounts within what one sale can reach.
        for (Centavos amount : {sale.total, sale.taxable, sale.vat, sale.cash, sale.change}) {
            if (!inRange(amount, MAX_SALE_CENTAVOS))
                return false;
        }
        sale.receipt = static_cast<int>(receipt);
        return true;
    }

    Prev prev() const { return prev_; }
    const std::string& prevText() const { return prevText_; }

private:
    bool readItem(int depth, JournalSale& sale)
    {
        if (next() != '{')
            return false;
        JournalItem& item = sale.items.emplace_back();
        long long quantity = 0;
        unsigned seen = 0;
        constexpr unsigned BARCODE = 1, NAME = 2, QUANTITY = 4, UNIT_PRICE = 8, AMOUNT = 16, LOTS = 32, ALL = 31;
        auto member = [&](std::string_view name, int d) {
            const unsigned field = is(name, "barcode")      ? BARCODE
                                   : is(name, "name")       ? NAME
                                   : is(name, "quantity")   ? QUANTITY
                                   : is(name, "unit_price") ? UNIT_PRICE
                                   : is(name, "amount")     ? AMOUNT
                                   : is(name, "lots")       ? LOTS
                                                          : 0;
            if (field == 0 || (seen & field))
                return skipValue(d);
            seen |= field;
            switch (field) {
            case BARCODE: return textValue(item.barcode);
            case NAME: return textValue(item.name);
            case QUANTITY: return numberValue(quantity);
            case UNIT_PRICE: return numberValue(item.unitPrice);
            case AMOUNT: return numberValue(item.amount);
            default: // LOTS
                return next() == '[' && readArray(d, [&](int e) { return readLot(e, item); });
            }
        };
        if (!readObject(depth, member) || (seen & ALL) != ALL)
            return false;
        if (quantity < 1 || quantity > INT_MAX || !inRange(item.unitPrice, MAX_PRICE_CENTAVOS) ||
            !inRange(item.amount, MAX_SALE_CENTAVOS))
            return false;
        item.quantity = static_cast<int>(quantity);
        if (!(seen & LOTS))
            return true;
        // The lots a line's units came from: together the line's quantity.
        long long units = 0;
        for (const LotTaken& lot : item.lots)
            units += lot.quantity;
        return !item.lots.empty() && units == quantity;
    }

    // One lot of a line: a valid code and date, at least one unit.
    bool readLot(int depth, JournalItem& item)
    {
        if (next() != '{')
            return false;
        LotTaken& lot = item.lots.emplace_back();
        long long quantity = 0;
        unsigned seen = 0;
        constexpr unsigned LOT = 1, EXPIRY = 2, QUANTITY = 4, ALL = 7;
        auto member = [&](std::string_view name, int d) {
            const unsigned field = is(name, "lot") ? LOT : is(name, "expiry") ? EXPIRY : is(name, "quantity") ? QUANTITY : 0;
            if (field == 0 || (seen & field))
                return skipValue(d);
            seen |= field;
            switch (field) {
            case LOT: return textValue(lot.code);
            case EXPIRY: return textValue(lot.expiry);
            default: return numberValue(quantity);
            }
        };
        if (!readObject(depth, member) || (seen & ALL) != ALL || !validLotCode(lot.code) ||
            !isCalendarDate(lot.expiry) || quantity < 1 || quantity > INT_MAX)
            return false;
        lot.quantity = static_cast<int>(quantity);
        return true;
    }

    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            ++at_;
    }

    // The first character of the next value (0 at the line's end).
    char next()
    {
        skipBlanks();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

    bool take(char c)
    {
        if (next() != c)
            return false;
        ++at_;
        return true;
    }

    // `{ name: value, ... }` at `depth`; `member(name, depth + 1)` reads each
    // value (and must look at `name` before it reads: the name may live in
    // a buffer that the value's own names reuse).
    template <class Member>
    bool readObject(int depth, Member&& member)
    {
        if (depth > MAX_DEPTH || !take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            std::string_view name;
            if (!readText(name, nameBuffer_) || !take(':') || !member(name, depth + 1))
                return false;
        } while (take(','));
        return take('}');
    }

    // `[ value, ... ]` at `depth`; `element(depth + 1)` reads each value.
    template <class Element>
    bool readArray(int depth, Element&& element)
    {
        if (depth > MAX_DEPTH || !take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (depth + 1 > MAX_DEPTH || !element(depth + 1))
                return false;
        } while (take(','));
        return take(']');
    }

    // Any value, checked and passed over.
    bool skipValue(int depth)
    {
        if (depth > MAX_DEPTH)
            return false;
        long long number = 0;
        std::string_view text;
        switch (next()) {
        case '"': return readText(text, textBuffer_);
        case '{': return readObject(depth, [&](std::string_view, int d) { return skipValue(d); });
        case '[': return readArray(depth, [&](int d) { return skipValue(d); });
        default: return readNumber(number);
        }
    }

    bool textValue(std::string& out)
    {
        std::string_view text;
        if (next() != '"' || !readText(text, textBuffer_))
            return false;
        out.assign(text);
        return true;
    }

    bool numberValue(long long& out)
    {
        const char c = next();
        return c != '"' && c != '{' && c != '[' && readNumber(out);
    }

    // A whole number: an optional minus and digits, within 64 bits.
    bool readNumber(long long& out)
    {
        skipBlanks();
        const bool negative = at_ < text_.size() && text_[at_] == '-';
        if (negative)
            ++at_;
        const size_t start = at_;
        long long n = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const int digit = text_[at_++] - '0';
            // n * 10 + digit beyond 64 bits: no number the journal writes.
            // Said without a division, which would cost more than the rest.
            if (n > LLONG_MAX / 10 || (n == LLONG_MAX / 10 && digit > LLONG_MAX % 10))
                return false;
            n = n * 10 + digit;
        }
        if (at_ == start)
            return false;
        out = negative ? -n : n;
        return true;
    }

    // A quoted text. `out` is the text in the line itself when it holds no
    // escape, else the decoded text in `buffer`.
    bool readText(std::string_view& out, std::string& buffer)
    {
        if (!take('"'))
            return false;
        const size_t plain = plainRunEnd(text_, at_);
        if (plain < text_.size() && text_[plain] == '"') {
            out = text_.substr(at_, plain - at_);
            at_ = plain + 1;
            return true;
        }
        return readEscapedText(plain, out, buffer);
    }

    // The rest of a text whose plain run ends at `plain` in something other
    // than its closing quote. Kept apart: the texts pos writes rarely
    // escape, and the plain case is then small enough to be read in line.
    [[gnu::noinline]] bool readEscapedText(size_t plain, std::string_view& out, std::string& buffer)
    {
        buffer.assign(text_.substr(at_, plain - at_));
        at_ = plain;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                out = buffer;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                buffer += c;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            switch (text_[at_++]) {
            case '"': buffer += '"'; break;
            case '\\': buffer += '\\'; break;
            case '/': buffer += '/'; break;
            case 'b': buffer += '\b'; break;
            case 'f': buffer += '\f'; break;
            case 'n': buffer += '\n'; break;
            case 'r': buffer += '\r'; break;
            case 't': buffer += '\t'; break;
            case 'u': {
                if (at_ + 4 > text_.size())
                    return false;
                unsigned code = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = text_[at_++];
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
                buffer += static_cast<char>(code);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    std::string_view text_;
    size_t at_ = 0;
    Prev prev_ = Prev::Missing;
    std::string prevText_, nameBuffer_, textBuffer_;
};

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

} // namespace

struct JournalReader::State {
    JournalSaleTaker take;
    bool mayHaveMark; // a byte-order mark may open the first line
    char expectedPrev[64]; // the hex digest the next line's "prev" must hold
    std::string pending; // a line begun in an earlier piece
    int lineNumber = 0;
    JournalEnd end;
    JournalBudget budget;
    Sha256 hashed, wholeLine; // the line up to its hash field; then on to its end
    SaleParser parser;
    JournalSale sale; // reused line after line

    bool breakAt(std::string why)
    {
        end.brokenLine = lineNumber;
        end.why = std::move(why);
        return false;
    }

    bool readLine(std::string_view line)
    {
        ++lineNumber;
        if (lineNumber == 1 && mayHaveMark && line.substr(0, UTF8_BOM.size()) == UTF8_BOM)
            line.remove_prefix(UTF8_BOM.size());
        if (line.size() < HASH_TAIL)
            return breakAt(CHANGED);
        const size_t hashAt = line.size() - HASH_TAIL;
        if (line.substr(hashAt, HASH_FIELD.size()) != HASH_FIELD || line.substr(line.size() - 2) != LINE_END)
            return breakAt(CHANGED);
        // The line's start is hashed once: its own hash is of the part before
        // the hash field, and the next line links to the hash of all of it.
        hashed.start();
        hashed.add(line.substr(0, hashAt));
        hashed.copyTo(wholeLine);
        Sha256Digest digest;
        char hex[64];
        const std::string_view hash = line.substr(hashAt + HASH_FIELD.size(), 64);
        if (!hashed.finish(digest) || (hexInto(digest, hex), std::memcmp(hex, hash.data(), 64) != 0))
            return breakAt(CHANGED);
        if (!parser.parse(line, sale))
            return breakAt(NOT_A_SALE);
        if (parser.prev() != SaleParser::Prev::Text ||
            parser.prevText() != std::string_view(expectedPrev, sizeof expectedPrev))
            return breakAt(UNLINKED);
        if (!budget.take(sale))
            return breakAt(NOT_A_SALE);
        std::string why;
        if (!take(sale, hash, why))
            return breakAt(why);
        ++end.sales;
        wholeLine.add(line.substr(hashAt));
        if (!wholeLine.finish(digest))
            return breakAt(CHANGED); // no digest to link the next line to
        hexInto(digest, expectedPrev);
        return true;
    }
};

JournalReader::JournalReader(JournalSaleTaker take, std::string_view previousLine) : state_(new State)
{
    state_->take = std::move(take);
    state_->mayHaveMark = previousLine.empty();
    std::memset(state_->expectedPrev, '0', sizeof state_->expectedPrev);
    if (!previousLine.empty()) {
        Sha256Digest digest{};
        state_->hashed.start();
        state_->hashed.add(previousLine);
        if (state_->hashed.finish(digest))
            hexInto(digest, state_->expectedPrev);
        else
            std::memset(state_->expectedPrev, '-', sizeof state_->expectedPrev); // no line links to it
    }
}

JournalReader::~JournalReader() = default;

bool JournalReader::read(std::string_view bytes)
{
    State& s = *state_;
    while (s.end.brokenLine == 0 && !bytes.empty()) {
        const void* found = std::memchr(bytes.data(), '\n', bytes.size());
        if (!found) {
            s.pending.append(bytes);
            return true;
        }
        const size_t length = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
        if (s.pending.empty()) {
            s.readLine(bytes.substr(0, length));
        } else {
            s.pending.append(bytes.substr(0, length));
            s.readLine(s.pending);
            s.pending.clear();
        }
        bytes.remove_prefix(length + 1);
    }
    return s.end.brokenLine == 0;
}

bool JournalReader::readLine(std::string_view line)
{
    State& s = *state_;
    if (!s.pending.empty() || (!line.empty() && std::memchr(line.data(), '\n', line.size())))
        return read(line) && read("\n");
    if (s.end.brokenLine == 0)
        s.readLine(line);
    return s.end.brokenLine == 0;
}

const JournalEnd& JournalReader::finish()
{
    State& s = *state_;
    if (s.end.brokenLine == 0 && !s.pending.empty()) {
        // A journal that is only a byte-order mark holds no line yet.
        if (!(s.lineNumber == 0 && s.mayHaveMark && s.pending == UTF8_BOM)) {
            ++s.lineNumber;
            s.breakAt("the line is cut off");
        }
        s.pending.clear();
    }
    return s.end;
}

JournalRead readJournal(std::string_view text, const std::string& previousLine)
{
    JournalRead read;
    JournalReader reader(
        [&read](const JournalSale& sale, std::string_view hash, std::string&) {
            read.sales.push_back(sale);
            read.hashes.emplace_back(hash);
            return true;
        },
        previousLine);
    reader.read(text);
    const JournalEnd& end = reader.finish();
    read.brokenLine = end.brokenLine;
    read.why = end.why;
    return read;
}
