// Fuzz target for the readers of the store files, mail.conf and store.conf: any bytes
// are either records or a refusal, never a crash. Each file is also read a
// second way, by a reading of the format written apart from the store's own
// (whole lines split at their commas, numbers checked digit by digit), and
// the two must agree on every record and on the line that is refused; every
// record read comes back the same once it is written out and read again.
#include "outside/mail_config.h"
#include "store/calendar_date.h"
#include "store/lot_rules.h"
#include "store/store_config.h"
#include "store/text/store_lines.h"

#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view withoutLeadingBlanks(std::string_view text)
{
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The line's fields at its commas: the first `count - 1` commas split, the
// last field runs to the line end. Nothing when there are fewer commas.
std::optional<std::vector<std::string_view>> fieldsOf(std::string_view line, size_t count)
{
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt;
        fields.push_back(line.substr(0, comma));
        line.remove_prefix(comma + 1);
    }
    fields.push_back(line);
    return fields;
}

// A text field: 1 to `width - 1` characters, no NUL.
bool textFits(std::string_view field, size_t width)
{
    return !field.empty() && field.size() < width && field.find('\0') == std::string_view::npos;
}

std::optional<int> wholeNumber(std::string_view text)
{
    text = withoutTrailingBlanks(withoutLeadingBlanks(text));
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    while (text.size() > 1 && text[0] == '0')
        text.remove_prefix(1);
    if (text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    value = negative ? -value : value;
    if (value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// A price: a sign, digits with at most one period, at least one digit;
// the third decimal rounds the second half away from zero.
std::optional<Centavos> price(std::string_view text)
{
    text = withoutLeadingBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const size_t period = text.find('.');
    std::string_view whole = text.substr(0, period);
    std::string_view fraction = period == std::string_view::npos ? std::string_view() : text.substr(period + 1);
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    for (std::string_view part : {whole, fraction}) {
        for (char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
        }
    }
    while (!whole.empty() && whole[0] == '0')
        whole.remove_prefix(1);
    if (whole.size() > 7)
        return std::nullopt;
    Centavos value = 0;
    for (char c : whole)
        value = value * 10 + (c - '0');
    for (size_t i = 0; i < 2; ++i)
        value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++value;
    if (value > MAX_PRICE_CENTAVOS)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<Product> productOf(std::string_view line)
{
    auto f = fieldsOf(line, 4);
    if (!f || !textFits((*f)[0], sizeof(Product::barcode)) || !textFits((*f)[1], sizeof(Product::name)))
        return std::nullopt;
    auto p = price((*f)[2]);
    auto stock = wholeNumber((*f)[3]);
    if (!p || !stock)
        return std::nullopt;
    Product product{};
    std::memcpy(product.barcode, (*f)[0].data(), (*f)[0].size());
    std::memcpy(product.name, (*f)[1].data(), (*f)[1].size());
    product.price = *p;
    product.stock = *stock;
    return product;
}

std::optional<Cashier> cashierOf(std::string_view line)
{
    auto f = fieldsOf(line, 2); // a cashier's password may hold commas
    if (!f || !textFits((*f)[0], sizeof(Cashier::username)) || !textFits((*f)[1], sizeof(Cashier::password)))
        return std::nullopt;
    Cashier cashier{};
    std::memcpy(cashier.username, (*f)[0].data(), (*f)[0].size());
    std::memcpy(cashier.password, (*f)[1].data(), (*f)[1].size());
    return cashier;
}

std::optional<Admin> adminOf(std::string_view line)
{
    auto f = fieldsOf(line, 3);
    if (!f || !textFits((*f)[0], sizeof(Admin::username)) || !textFits((*f)[1], sizeof(Admin::password)))
        return std::nullopt;
    auto master = wholeNumber((*f)[2]);
    if (!master)
        return std::nullopt;
    Admin admin{};
    std::memcpy(admin.username, (*f)[0].data(), (*f)[0].size());
    std::memcpy(admin.password, (*f)[1].data(), (*f)[1].size());
    admin.isMaster = *master;
    return admin;
}

std::optional<Lot> lotOf(std::string_view line)
{
    auto f = fieldsOf(line, 4);
    if (!f || !textFits((*f)[0], sizeof(Product::barcode)))
        return std::nullopt;
    const std::string code((*f)[1]), expiry((*f)[2]);
    auto quantity = wholeNumber((*f)[3]);
    if (!validLotCode(code) || !isCalendarDate(expiry) || !quantity || *quantity < 0 || *quantity > MAX_LOT_QUANTITY)
        return std::nullopt;
    return Lot{std::string((*f)[0]), code, expiry, *quantity};
}

// The whole file read the second way: records in order, and the number of
// the line that stops the reading (0 when none does).
template <typename Record, typename ReadLine>
int readSecondWay(std::string_view text, int capacity, ReadLine readLine, std::vector<Record>& records)
{
    int lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        ++lineNumber;
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNumber > 1)
            line = withoutLeadingBlanks(line);
        if (withoutLeadingBlanks(line).empty())
            continue;
        auto record = readLine(line);
        if (!record || static_cast<int>(records.size()) == capacity)
            return lineNumber;
        records.push_back(*record);
    }
    return 0;
}

int lineNamedIn(const std::string& error)
{
    const size_t at = error.find(" line ");
    return at == std::string::npos ? 0 : std::atoi(error.c_str() + at + 6);
}

template <typename Record, typename ParseFile, typename Parse, typename Format, typename ReadLine>
void checkFile(std::string_view text, ParseFile parseFile, Parse parseLine, Format format, ReadLine readLine)
{
    static Record records[MAX_PRODUCTS];
    const int capacity = MAX_PRODUCTS;
    FileParse<Record> parsed = parseFile(text, records, capacity);
    if (parsed.records < 0 || parsed.records > capacity)
        __builtin_trap();
    std::vector<Record> expected;
    const int stoppedAt = readSecondWay<Record>(text, capacity, readLine, expected);
    if (lineNamedIn(parsed.error) != stoppedAt || (stoppedAt == 0) != parsed.error.empty())
        __builtin_trap();
    if (static_cast<size_t>(parsed.records) != expected.size())
        __builtin_trap();
    for (int i = 0; i < parsed.records; ++i) {
        if (format(records[i]) != format(expected[static_cast<size_t>(i)]))
            __builtin_trap();
    }
    for (int i = 0; i < parsed.records; ++i) {
        std::string line = format(records[i]);
        if (line.empty() || line.back() != '\n')
            __builtin_trap();
        line.pop_back();
        Record again{};
        if (!parseLine(line, again) || format(again) != format(records[i]))
            __builtin_trap();
    }
}

// lots.txt: as the other files, and a lot (barcode and code) given a second
// time stops the reading at that line.
void checkLotsFile(std::string_view text)
{
    std::vector<Lot> lots;
    const FileParse<Lot> parsed = parseLotsFile(text, lots);
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<Lot> expected;
    const int stoppedAt = readSecondWay<Lot>(text, INT_MAX,
                                             [&](std::string_view line) -> std::optional<Lot> {
                                                 auto lot = lotOf(line);
                                                 if (lot && !seen.insert({lot->barcode, lot->code}).second)
                                                     return std::nullopt;
                                                 return lot;
                                             },
                                             expected);
    if (lineNamedIn(parsed.error) != stoppedAt || (stoppedAt == 0) != parsed.error.empty())
        __builtin_trap();
    if (static_cast<size_t>(parsed.records) != lots.size() || lots.size() != expected.size())
        __builtin_trap();
    for (size_t i = 0; i < lots.size(); ++i) {
        std::string line = lotLine(lots[i]);
        if (line != lotLine(expected[i]) || line.back() != '\n')
            __builtin_trap();
        line.pop_back();
        Lot again;
        if (!parseLotLine(line, again) || lotLine(again) != lotLine(lots[i]))
            __builtin_trap();
    }
}

} // namespace

// store.conf read a second way: its lines that are neither blank nor a
// comment must be exactly one, "database" = a value that is not empty and
// holds no NUL; that value is the setting, and anything else is refused.
void checkStoreConfig(std::string_view text)
{
    auto trimmed = [](std::string_view part) {
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t' || part.front() == '\r'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\r'))
            part.remove_suffix(1);
        return part;
    };
    std::vector<std::string_view> settings;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() != '#')
            settings.push_back(line);
    }
    std::optional<std::string_view> expected;
    if (settings.size() == 1) {
        const std::string_view line = settings.front();
        const size_t equals = line.find('=');
        const std::string_view value = equals == std::string_view::npos ? "" : trimmed(line.substr(equals + 1));
        if (equals != std::string_view::npos && trimmed(line.substr(0, equals)) == "database" && !value.empty() &&
            line.find('\0') == std::string_view::npos)
            expected = value;
    }
    StoreConfig config;
    const std::string problem = parseStoreConfig(std::string(text), config);
    if (problem.empty() != expected.has_value() || (expected && config.database != *expected))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A byte-order mark that starts a file is the business of the file
    // reader, not of the line format: compared without one.
    const std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, 3) == bom)
        text.remove_prefix(3);
    if (text.substr(0, 3) == bom)
        return 0;
    checkFile<Product>(text, parseProductsFile, parseProductLine, productLine, productOf);
    checkFile<Cashier>(text, parseCashiersFile, parseCashierLine, cashierLine, cashierOf);
    checkFile<Admin>(text, parseAdminsFile, parseAdminLine, adminLine, adminOf);
    checkLotsFile(text);
    parseMailConfig(std::string(text));
    checkStoreConfig(text);
    return 0;
}
