#include "store/text/store_lines.h"

#include "shop/money.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads one text field up to the next comma (or to the end when `toEnd`).
bool takeText(std::string_view& rest, char* field, size_t size, bool toEnd)
{
    size_t end = toEnd ? rest.size() : rest.find(',');
    if (end == std::string_view::npos || end == 0 || end > size - 1)
        return false;
    std::string_view value = rest.substr(0, end);
    if (value.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(field, value.data(), value.size());
    field[value.size()] = '\0';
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
    if (end == std::string_view::npos)
        return {};
    std::string text(rest.substr(0, end));
    rest.remove_prefix(last ? end : end + 1);
    if (text.find('\0') != std::string::npos)
        return {}; // no number: read as a C string it would end early, unseen
    if (last) {
        while (!text.empty() && isBlank(text.back()))
            text.pop_back();
    }
    return text;
}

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
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

template <typename Record, typename Parse>
FileParse<Record> parseFile(std::string_view text, Record* out, int capacity, const char* fileName,
                            const char* recordShape, const char* recordsName, Parse parseLine)
{
    FileParse<Record> result;
    int lineNumber = 0;
    char message[256];
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNumber > 1)
            skipBlanks(line);
        bool blank = true;
        for (char c : line)
            blank = blank && isBlank(c);
        if (blank)
            continue;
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
        out[result.records++] = record;
    }
    return result;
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
    return parseAmount(price.c_str(), true, MAX_PRICE_CENTAVOS, product.price) && parseInt(stock, product.stock);
}

bool parseCashierLine(std::string_view line, Cashier& cashier)
{
    cashier = Cashier{};
    return takeText(line, cashier.username, sizeof cashier.username, false) &&
           takeText(line, cashier.password, sizeof cashier.password, true);
}

bool parseAdminLine(std::string_view line, Admin& admin)
{
    admin = Admin{};
    if (!takeText(line, admin.username, sizeof admin.username, false) ||
        !takeText(line, admin.password, sizeof admin.password, false))
        return false;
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
    return parseFile(text, out, capacity, "products.txt", "barcode,name,price,stock", "products", parseProductLine);
}

FileParse<Cashier> parseCashiersFile(std::string_view text, Cashier* out, int capacity)
{
    return parseFile(text, out, capacity, "cashiers.txt", "username,password", "cashiers", parseCashierLine);
}

FileParse<Admin> parseAdminsFile(std::string_view text, Admin* out, int capacity)
{
    return parseFile(text, out, capacity, "admins.txt", "username,password,master flag", "admins", parseAdminLine);
}
