/*
 * Converts each store record to and from its comma-separated line: products, cashiers, admins,
 * lots and stock log entries. The line parsers read fields left to right from a string_view,
 * taking text up to the next comma and the last field up to the end of the line. They refuse empty
 * or overlong text, NUL bytes and numbers out of range. parseFile splits a whole file into lines,
 * skips blank ones, and stops at the first line that is over capacity, unparsable or refused,
 * naming it as "FILE line N". The formatters write fields in the same order the parsers read them.
 */
#include "store/text/store_lines.h"

#include "shop/money.h"
#include "store/calendar_date.h"
#include "store/lot_rules.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace {

// The same six characters isspace gives in the C locale, but without depending on the current
// locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads one text field up to the next comma (or to the end when `toEnd`).
bool takeText(std::string_view& rest, char* field, size_t size, bool toEnd)
{
    size_t end = toEnd ? rest.size() : rest.find(',');
    // Refuses a missing comma, an empty field, and text that would not fit with its terminator: a
    // 20-byte field holds at most 19 characters. Blanks are not trimmed and stay part of the text.
    if (end == std::string_view::npos || end == 0 || end > size - 1)
        return false;
    std::string_view value = rest.substr(0, end);
    // A NUL inside the field would silently end the stored C string early.
    if (value.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(field, value.data(), value.size());
    field[value.size()] = '\0';
    // A middle field also consumes its comma, so the next call starts at the following field.
    rest.remove_prefix(toEnd ? end : end + 1);
    return true;
}

void skipBlanks(std::string_view& rest)
{
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
}

// The characters of a number: up to the next comma, or to the end.
std::string numberText(std::string_view& rest, bool last)
{
    skipBlanks(rest);
    size_t end = last ? rest.size() : rest.find(',');
    // A missing comma gives empty text, which parseInt refuses.
    if (end == std::string_view::npos)
        return {};
    std::string text(rest.substr(0, end));
    rest.remove_prefix(last ? end : end + 1);
    if (text.find('\0') != std::string::npos)
        return {}; // no number: read as a C string it would end early, unseen
    // Only the last field loses trailing blanks, including a CR. A blank before a comma stays and
    // makes the number fail.
    if (last) {
        while (!text.empty() && isBlank(text.back()))
            text.pop_back();
    }
    return text;
}

// Accepts an optional sign followed by one or more digits, and nothing else: no blanks and no
// empty text.
bool parseInt(const std::string& text, int& value)
{
    const char* p = text.c_str();
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == '\0')
        return false;
    long long v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // Stopping just past INT_MAX + 1 keeps the long long from overflowing and still lets
        // "-2147483648" through: 2147483648 is accepted here and negated to INT_MIN, while
        // "+2147483648" fails the range check below.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

// `take(record, message)` keeps a record, or refuses it with a message of its own.
template <typename Record, typename Parse, typename Take>
FileParse<Record> parseFile(std::string_view text, int capacity, const char* fileName, const char* recordShape,
                            const char* recordsName, Parse parseLine, Take take)
{
    FileParse<Record> result;
    int lineNumber = 0;
    char message[256];
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Strips every trailing CR, so a file with CR LF line ends reads the same as one with LF.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Leading blanks are skipped from the second line on; on the first line they stay and
        // become part of its first field.
        if (lineNumber > 1)
            skipBlanks(line);
        bool blank = true;
        for (char c : line)
            blank = blank && isBlank(c);
        if (blank)
            continue;
        // Checked only when another record is about to be read. With capacity 2, a third non-blank
        // line gives "more than 2 products", while trailing blank lines are fine.
        if (result.records >= capacity) {
            std::snprintf(message, sizeof message, "%s line %d: more than %d %s", fileName, lineNumber, capacity,
                          recordsName);
            result.error = message;
            return result;
        }
        Record record{};
        if (!parseLine(line, record)) {
            std::snprintf(message, sizeof message, "%s line %d is not a record of the form %s", fileName,
                          lineNumber, recordShape);
            result.error = message;
            return result;
        }
        std::string refusal;
        if (!take(record, refusal)) {
            std::snprintf(message, sizeof message, "%s line %d: %s", fileName, lineNumber, refusal.c_str());
            result.error = message;
            return result;
        }
        // Counts only records that `take` accepted.
        ++result.records;
    }
    return result;
}

template <typename Record>
auto intoTable(Record* out, int& at)
{
    // `at` is captured by reference, so the counter must outlive the parse; each caller keeps it
    // local for that call. This sink never refuses; the capacity bound comes from parseFile.
    return [out, &at](const Record& record, std::string&) {
        out[at++] = record;
        return true;
    };
}

} // namespace

bool parseProductLine(std::string_view line, Product& product)
{
    product = Product{};
    if (!takeText(line, product.barcode, sizeof product.barcode, false) ||
        !takeText(line, product.name, sizeof product.name, false))
        return false;
    std::string price = numberText(line, false);
    std::string stock = numberText(line, true);
    // The stock goes through parseInt, so a negative stock is accepted by this parser.
    return parseAmount(price.c_str(), true, MAX_PRICE_CENTAVOS, product.price) && parseInt(stock, product.stock);
}

bool parseCashierLine(std::string_view line, Cashier& cashier)
{
    cashier = Cashier{};
    // The password is read to the end of the line, so it may hold commas; a username may not.
    return takeText(line, cashier.username, sizeof cashier.username, false) &&
           takeText(line, cashier.password, sizeof cashier.password, true);
}

bool parseAdminLine(std::string_view line, Admin& admin)
{
    admin = Admin{};
    if (!takeText(line, admin.username, sizeof admin.username, false) ||
        !takeText(line, admin.password, sizeof admin.password, false))
        return false;
    // The master flag accepts any int; the password here ends at a comma.
    return parseInt(numberText(line, true), admin.isMaster);
}

std::string productLine(const Product& p)
{
    return std::string(p.barcode) + "," + p.name + "," + formatAmount(p.price) + "," + std::to_string(p.stock) + "\n";
}

std::string cashierLine(const Cashier& c) { return std::string(c.username) + "," + c.password + "\n"; }

std::string adminLine(const Admin& a)
{
    return std::string(a.username) + "," + a.password + "," + std::to_string(a.isMaster) + "\n";
}

FileParse<Product> parseProductsFile(std::string_view text, Product* out, int capacity)
{
    int at = 0;
    // The records land in out[0 .. records - 1]; `at` counts them for intoTable.
    return parseFile<Product>(text, capacity, "products.txt", "barcode,name,price,stock", "products",
                              parseProductLine, intoTable(out, at));
}

FileParse<Cashier> parseCashiersFile(std::string_view text, Cashier* out, int capacity)
{
    int at = 0;
    return parseFile<Cashier>(text, capacity, "cashiers.txt", "username,password", "cashiers", parseCashierLine,
                              intoTable(out, at));
}

FileParse<Admin> parseAdminsFile(std::string_view text, Admin* out, int capacity)
{
    int at = 0;
    return parseFile<Admin>(text, capacity, "admins.txt", "username,password,master flag", "admins",
                            parseAdminLine, intoTable(out, at));
}

bool parseLotLine(std::string_view line, Lot& lot)
{
    lot = Lot{};
    // Sized like Product::barcode, so any lot barcode that parses also fits a product's barcode
    // field.
    char barcode[sizeof(Product::barcode)];
    char code[32];
    char expiry[16];
    if (!takeText(line, barcode, sizeof barcode, false) || !takeText(line, code, sizeof code, false) ||
        !takeText(line, expiry, sizeof expiry, false))
        return false;
    int quantity = 0;
    // The quantity must lie from 0 to MAX_LOT_QUANTITY; the lot code and the expiry text each get
    // their own check.
    if (!parseInt(numberText(line, true), quantity) || quantity < 0 || quantity > MAX_LOT_QUANTITY ||
        !validLotCode(code) || !isCalendarDate(expiry))
        return false;
    // `lot` is filled only after every field passed, so a refused line leaves it empty.
    lot = {barcode, code, expiry, quantity};
    return true;
}

namespace {

// Appended in place: a sale formats every lot of lots.txt twice.
void appendLotLine(std::string& text, const Lot& lot)
{
    char quantity[16];
    // The quantity is formatted without building a temporary string; 16 bytes hold any int.
    const int digits = std::snprintf(quantity, sizeof quantity, "%d", lot.quantity);
    text.append(lot.barcode).append(1, ',').append(lot.code).append(1, ',').append(lot.expiry).append(1, ',');
    text.append(quantity, static_cast<size_t>(digits)).append(1, '\n');
}

} // namespace

std::string lotLine(const Lot& lot)
{
    std::string line;
    appendLotLine(line, lot);
    return line;
}

std::string lotsFileText(const std::vector<Lot>& lots)
{
    std::string text;
    // 40 bytes per lot is only an initial capacity, and the text grows past it as needed.
    text.reserve(lots.size() * 40);
    for (const Lot& lot : lots)
        appendLotLine(text, lot);
    return text;
}

FileParse<Lot> parseLotsFile(std::string_view text, std::vector<Lot>& out)
{
    out.clear();
    std::set<std::pair<std::string, std::string>> seen;
    // There is no limit on the number of lots. `out` is cleared first; after a refused line it
    // keeps the lots read before it.
    return parseFile<Lot>(text, INT_MAX, "lots.txt", "barcode,lot,expiry,quantity", "lots", parseLotLine,
                          [&](const Lot& lot, std::string& refusal) {
                              // The same lot code is refused twice under one barcode but allowed
                              // under different barcodes.
                              if (!seen.insert({lot.barcode, lot.code}).second) {
                                  refusal = "lot " + lot.code + " of " + lot.barcode + " is given twice";
                                  return false;
                              }
                              out.push_back(lot);
                              return true;
                          });
}

std::string stockLogLine(const StockLogEntry& e)
{
    // The line has no newline. Only a write-off gets an eighth field, the reason, which is written
    // as is and so may hold commas.
    std::string line = e.time + "," + e.admin + "," + e.action + "," + e.lot.barcode + "," + e.lot.code + "," +
                       e.lot.expiry + "," + std::to_string(e.lot.quantity);
    if (e.action == "written-off")
        line += "," + e.reason;
    return line;
}

bool parseStockLogLine(std::string_view line, StockLogEntry& entry)
{
    entry = StockLogEntry{};
    std::vector<std::string> fields;
    // Exactly six commas are required before the quantity field. That field ends at a seventh
    // comma or at the end of the line.
    for (int i = 0; i < 7; ++i) {
        const size_t comma = line.find(',');
        const bool last = i == 6;
        if (!last && comma == std::string_view::npos)
            return false;
        const size_t end = last ? std::min(comma, line.size()) : comma;
        fields.emplace_back(line.substr(0, end));
        line.remove_prefix(end == line.size() ? end : end + 1);
        if (last && comma == std::string_view::npos)
            line = {};
    }
    entry.time = fields[0];
    entry.admin = fields[1];
    entry.action = fields[2];
    const bool writeOff = entry.action == "written-off";
    if (!writeOff && entry.action != "received")
        return false;
    // The lot fields are rebuilt into a lots.txt line, so a logged lot follows exactly the rules
    // of lots.txt.
    const std::string lotText = fields[3] + "," + fields[4] + "," + fields[5] + "," + fields[6];
    if (entry.time.empty() || entry.admin.empty() || !parseLotLine(lotText, entry.lot))
        return false;
    // The reason is everything after the seventh comma, commas included.
    if (writeOff)
        entry.reason = std::string(line);
    // A write-off needs a non-empty reason, and a receipt must end after its quantity: a received
    // line with an eighth field is refused.
    return writeOff ? !entry.reason.empty() : line.empty();
}
