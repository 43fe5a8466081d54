// The journal read the plain way, for the fuzz target to hold the streaming
// reader against: each line parsed into a JSON tree first, the sale then
// taken from the tree by name. Slow, and independent of the reader pos uses.
#include "journal_reference.h"

#include "store/calendar_date.h"
#include "store/lot_rules.h"
#include "store/text/journal.h"

#include <climits>
#include <string>
#include <vector>

namespace {

// The "prev" value the first line must carry. Every later line must carry sha256Hex of the whole
// line before it.
const std::string NO_PREVIOUS(64, '0');
// Searched with rfind: the line must end with the hash and the closing brace, so only the last
// occurrence can be the real field.
const std::string HASH_FIELD = ",\"hash\":\"";
const char* const UTF8_BOM = "\xEF\xBB\xBF";


// A minimal tree: only integers, strings, arrays and objects. Literals such as true, false or null
// and any fraction or exponent fail to parse; Null is only the default kind.
struct Json {
    enum Kind { Null, Number, Text, Array, Object } kind = Null;
    long long number = 0;
    std::string text;
    std::vector<Json> items;
    // An object's members: names and values side by side (a pair would need
    // the complete type here).
    std::vector<std::string> names;
    // values[i] belongs to names[i]; readValue always pushes both together.
    std::vector<Json> values;

    // Linear search, so with duplicate names the first one wins. The pointer stays valid only
    // while values is not modified.
    const Json* member(const char* name) const
    {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return &values[i];
        }
        return nullptr;
    }
};

// Keeps a reference to the text, which must outlive the reader. After a failed read, pos_ stops
// wherever reading stopped and the tree is partly filled.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // One value, then nothing but blanks to the end: "{}x" fails. The comma operator runs
    // skipBlanks before the position is compared.
    bool readDocument(Json& value)
    {
        return readValue(value, 0) && (skipBlanks(), pos_ == text_.size());
    }

private:
    // Only space and tab count. A '\r' left at the line end makes the document fail.
    void skipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }

    // Skips blanks first, so blanks may sit between any two tokens. The character is consumed only
    // when it matches.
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
            // The scan stops only at a quote, a backslash or a byte below 0x20, so this refuses
            // raw control bytes.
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

    // The depth cap lets depths 0 to 8 through. A sale line needs 0 to 4: line object, lines
    // array, item object, lots array, lot object.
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
        // "{}" is accepted. A trailing comma fails because readString then finds no opening quote.
        // Duplicate keys are all kept.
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
        // An optional minus, then digits only: no plus, fraction or exponent. Leading zeros pass,
        // so "007" is 7. A lone "-" fails because no digit follows.
        bool negative = c == '-';
        if (negative)
            ++pos_;
        size_t start = pos_;
        long long n = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            const int digit = text_[pos_++] - '0';
            // n*10+digit fits exactly when n <= (LLONG_MAX-digit)/10. For n = 922337203685477580,
            // digit 7 passes and gives LLONG_MAX, but digit 8 fails, so LLONG_MIN itself is
            // refused.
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

// On a missing member or a wrong kind, returns false and leaves out untouched. textOf below does
// the same.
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

// Symmetric bounds: a limit of 100 allows -100 through 100.
bool inRange(long long value, long long limit) { return value >= -limit && value <= limit; }

// The lots a sale line's units came from: valid codes and dates, each lot
// at least one unit, together the line's quantity.
bool lotsFrom(const Json& lots, JournalItem& item)
{
    // An empty array is refused, so "lots": [] differs from having no "lots" key.
    if (lots.kind != Json::Array || lots.items.empty())
        return false;
    long long units = 0;
    for (const Json& lot : lots.items) {
        LotTaken taken;
        long long quantity = 0;
        // The check against the units still left means the running total never passes
        // item.quantity. With quantity 5, lots of 3 and 3 fail on the second lot. Lots of 3 and 1
        // fail at the end, since 4 ≠ 5.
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
    // Looked up before the kind check; on a non-object names is empty, so this gives nullptr.
    const Json* items = line.member("lines");
    if (line.kind != Json::Object || !numberOf(line, "receipt", receipt) || !textOf(line, "time", sale.time) ||
        !textOf(line, "cashier", sale.cashier) || !items || items->kind != Json::Array ||
        !numberOf(line, "total", sale.total) || !numberOf(line, "taxable", sale.taxable) ||
        !numberOf(line, "vat", sale.vat) || !numberOf(line, "cash", sale.cash) ||
        !numberOf(line, "change", sale.change) || sale.time.size() < 10)
        return false;
    // Receipts run from 1 to INT_MAX - 1. An empty "lines" array still gives a sale with no items.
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
        // Unit prices use the per-price limit; amounts use the per-sale limit.
        if (quantity < 1 || quantity > INT_MAX || !inRange(entry.unitPrice, MAX_PRICE_CENTAVOS) ||
            !inRange(entry.amount, MAX_SALE_CENTAVOS))
            return false;
        entry.quantity = static_cast<int>(quantity);
        // entry.quantity must be set before lotsFrom, which matches the lot units against it. A
        // missing "lots" key leaves the lots empty.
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
    // Each value's size is subtracted from what is left. Once one does not fit, the journal is
    // refused, so all sizes together stay within LLONG_MAX.
    long long left = LLONG_MAX;
    bool take(long long value)
    {
        value = value < 0 ? -value : value;
        if (value > left)
            return false;
        left -= value;
        return true;
    }
    // Cash and change are not counted. && stops at the first value that does not fit; the caller
    // then stops reading.
    bool take(const JournalSale& sale)
    {
        bool ok = take(sale.total) && take(sale.taxable) && take(sale.vat);
        for (const JournalItem& item : sale.items)
            ok = ok && take(item.amount) && take(item.quantity);
        return ok;
    }
};

} // namespace

// Checks each line in turn: the hash over its own text, then the JSON and sale shape, then the
// "prev" link, then the budget. The first failure sets brokenLine and why and returns the sales
// read so far. Empty text gives no sales and no broken line.
JournalRead readJournalByTree(const std::string& text)
{
    JournalRead read;
    JournalBudget budget;
    std::string previous;
    // A byte-order mark that an editor put first is no part of the first line.
    size_t start = text.compare(0, 3, UTF8_BOM) == 0 ? 3 : 0;
    int lineNumber = 0;
    while (start < text.size()) {
        ++lineNumber;
        size_t end = text.find('\n', start);
        // Every line, the last one included, must end in '\n'.
        if (end == std::string::npos) {
            read.brokenLine = lineNumber;
            read.why = "the line is cut off";
            return read;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::string expectedPrev =
            lineNumber == 1 ? NO_PREVIOUS : sha256Hex(previous);
        size_t hashAt = line.rfind(HASH_FIELD);
        Json value;
        JournalSale sale;
        // The hash must be 64 characters, followed by the closing quote and brace. With the field
        // at 100, the line must be 100 + 9 + 64 + 2 = 175 long. The hash is taken over the text
        // before the field.
        if (hashAt == std::string::npos || line.size() != hashAt + HASH_FIELD.size() + 64 + 2 ||
            line.compare(line.size() - 2, 2, "\"}") != 0 ||
            line.compare(hashAt + HASH_FIELD.size(), 64, sha256Hex(line.substr(0, hashAt))) != 0) {
            read.brokenLine = lineNumber;
            read.why = "the line was changed after it was written";
            return read;
        }
        // The whole line, hash member included, is parsed.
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
        // A sale that would break the budget is reported the same way as a line of the wrong
        // shape.
        if (!budget.take(sale)) {
            read.brokenLine = lineNumber;
            read.why = "the line is not a sale";
            return read;
        }
        read.sales.push_back(std::move(sale));
        // hashes[i] belongs to sales[i].
        read.hashes.push_back(line.substr(hashAt + HASH_FIELD.size(), 64));
        previous = line;
    }
    return read;
}
