/*
 * Reports the sales journal for a date range once an admin signs in. It reads the journal file
 * whole under the store lock, parses and checks it with readJournal, and counts receipt files
 * older than the journal. printReport sums the in-range sales by day, cashier and product and
 * draws one bar per day, and salesCsv gives the same sales as CSV rows. Dates are compared as
 * YYYY-MM-DD text, which sorts in date order.
 */
#include "cli/report.h"

#include "outside/commands.h"
#include "store/text/receipt_files.h"
#include "store/text/store_files.h"
#include "store/text/store_lock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Running totals of a group of sales: add counts one sale and adds its total, taxable and VAT
// amounts.
struct Sums {
    int sales = 0;
    Centavos gross = 0, taxable = 0, vat = 0;
    void add(const JournalSale& s)
    {
        ++sales;
        gross += s.total;
        taxable += s.taxable;
        vat += s.vat;
    }
};

// Per barcode: the name last seen for it, with the summed quantity and amount.
struct ProductSums {
    std::string name;
    long long quantity = 0;
    Centavos amount = 0;
};

// The first ten characters of the sale's time are taken as its YYYY-MM-DD day.
std::string dayOf(const JournalSale& sale) { return sale.time.substr(0, 10); }

bool inRange(const JournalSale& sale, const std::string& from, const std::string& to)
{
    std::string day = dayOf(sale);
    // Plain text comparison with both ends included; it works because the fixed-width YYYY-MM-DD
    // form sorts as dates do.
    return day >= from && day <= to;
}

bool isDate(const std::string& text)
{
    // Checks only the layout: ten characters, dashes at positions 4 and 7, and digits elsewhere.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

std::string today()
{
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

// Days from..to when the range is short enough to list them all.
std::vector<std::string> daysBetween(const std::string& from, const std::string& to)
{
    std::vector<std::string> days;
    std::tm day{};
    day.tm_year = std::atoi(from.substr(0, 4).c_str()) - 1900;
    day.tm_mon = std::atoi(from.substr(5, 2).c_str()) - 1;
    day.tm_mday = std::atoi(from.substr(8, 2).c_str());
    // Noon keeps mktime's normalisation from moving the day when a daylight-saving shift of an
    // hour applies.
    day.tm_hour = 12;
    for (int i = 0; i < 62; ++i) {
        std::tm copy = day;
        // Adding i to tm_mday and letting mktime normalise carries over month and year ends, so
        // day 31 plus 1 becomes the first of the next month.
        copy.tm_mday += i;
        std::mktime(&copy);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &copy);
        // The first day past to ends the list; when from is after to, the list is empty.
        if (std::string(text) > to)
            return days;
        days.push_back(text);
    }
    // Reached only when all 62 days were listed without passing to. So a range of 61 days or fewer
    // is listed, and a longer one gives an empty list, which printReport replaces with the days
    // that have sales.
    return {}; // too long: only the days with sales
}

bool terminalSpeaksUtf8()
{
    // The first of these variables that is set and non-empty decides, case-insensitively; the
    // later ones are not looked at.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string v = value;
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}

std::string bar(Centavos value, Centavos largest, bool utf8)
{
    constexpr int WIDTH = 40;
    // Nothing is drawn for zero or negative amounts, which also keeps a zero largest out of the
    // division.
    if (largest <= 0 || value <= 0)
        return "";
    // Halved together until the product fits in 64 bits: a bar has 320 steps.
    while (largest > LLONG_MAX / (WIDTH * 8)) {
        value /= 2;
        largest /= 2;
    }
    // There are forty columns of eight steps each, and value is expected not to exceed largest, as
    // printReport passes the largest day's gross. For example, a third of largest gives 320/3 =
    // 106 eighths: 13 full blocks plus a 2-eighths piece, or in ASCII (106 + 4) / 8 = 13 '#',
    // rounded to the nearest column.
    long long eighths = value * WIDTH * 8 / largest;
    std::string out;
    if (!utf8)
        return std::string(static_cast<size_t>((eighths + 4) / 8), '#');
    // Index 0 is empty, so a bar of whole columns gets no partial piece.
    static const char* const partial[] = {"", "\xE2\x96\x8F", "\xE2\x96\x8E", "\xE2\x96\x8D",
                                          "\xE2\x96\x8C", "\xE2\x96\x8B", "\xE2\x96\x8A", "\xE2\x96\x89"};
    for (long long i = 0; i < eighths / 8; ++i)
        out += "\xE2\x96\x88";
    return out + partial[eighths % 8];
}

std::string csvField(const std::string& text)
{
    // A field is quoted only when it holds a comma, quote, CR or LF; inside, each quote is
    // doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool readLineFrom(FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        line += static_cast<char>(c);
    // Trailing CRs are dropped, so CRLF input reads like LF input.
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    // False only at end of file with nothing read, so a last line without a newline is still
    // returned.
    return c != EOF || !line.empty();
}

bool readFileText(const char* name, std::string& text, bool& missing)
{
    missing = false;
    FILE* f = std::fopen(name, "rb");
    if (!f) {
        // missing is set only for a file that does not exist; any other open failure leaves it
        // false, with errno left for the caller.
        missing = errno == ENOENT;
        return false;
    }
    char chunk[65536];
    size_t n;
    // Appends to text without clearing it first.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int usage(const char* problem)
{
    std::fprintf(stderr, "pos report: %s\nusage: pos report [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv FILE]\n",
                 problem);
    return 1;
}

} // namespace

void printReport(FILE* out, const std::vector<JournalSale>& sales, const std::string& from, const std::string& to,
                 bool utf8)
{
    std::map<std::string, Sums> byDay, byCashier;
    std::map<std::string, ProductSums> byProduct;
    Sums all;
    // Only in-range sales count: each is added to its day, its cashier and the overall sums, and
    // each of its items to its barcode.
    for (const JournalSale& sale : sales) {
        if (!inRange(sale, from, to))
            continue;
        byDay[dayOf(sale)].add(sale);
        byCashier[sale.cashier].add(sale);
        all.add(sale);
        for (const JournalItem& item : sale.items) {
            ProductSums& p = byProduct[item.barcode];
            p.name = item.name;
            p.quantity += item.quantity;
            p.amount += item.amount;
        }
    }
    std::fprintf(out, "\n=== SALES %s TO %s ===\n", from.c_str(), to.c_str());
    // The TOTAL row of both tables is the same overall sum, since every in-range sale falls in
    // exactly one day and one cashier.
    auto table = [&](const char* heading, const std::map<std::string, Sums>& rows) {
        std::fprintf(out, "%-20s %6s %14s %14s %12s\n", heading, "SALES", "GROSS", "TAXABLE", "VAT");
        for (const auto& [key, s] : rows)
            std::fprintf(out, "%-20s %6d %14s %14s %12s\n", key.c_str(), s.sales, formatAmount(s.gross).c_str(),
                         formatAmount(s.taxable).c_str(), formatAmount(s.vat).c_str());
        std::fprintf(out, "%-20s %6d %14s %14s %12s\n\n", "TOTAL", all.sales, formatAmount(all.gross).c_str(),
                     formatAmount(all.taxable).c_str(), formatAmount(all.vat).c_str());
    };
    table("DAY", byDay);
    table("CASHIER", byCashier);

    std::vector<std::pair<std::string, ProductSums>> products(byProduct.begin(), byProduct.end());
    // Most units sold come first, then the larger amount; the sort is stable, so full ties keep
    // the map's barcode order.
    std::stable_sort(products.begin(), products.end(), [](const auto& a, const auto& b) {
        return a.second.quantity != b.second.quantity ? a.second.quantity > b.second.quantity
                                                      : a.second.amount > b.second.amount;
    });
    std::fprintf(out, "%-15s %-20s %10s %14s\n", "BARCODE", "NAME", "QUANTITY", "AMOUNT");
    for (const auto& [barcode, p] : products)
        std::fprintf(out, "%-15s %-20s %10lld %14s\n", barcode.c_str(), p.name.c_str(), p.quantity,
                     formatAmount(p.amount).c_str());

    // When the range is listed in full, days without sales show a zero amount and no bar;
    // otherwise only the days with sales appear.
    std::vector<std::string> days = daysBetween(from, to);
    if (days.empty()) {
        for (const auto& [day, s] : byDay)
            days.push_back(day);
    }
    // Bars are scaled to the largest day's gross, so that day gets all 40 columns.
    Centavos largest = 0;
    for (const auto& [day, s] : byDay)
        largest = std::max(largest, s.gross);
    std::fprintf(out, "\nGROSS PER DAY\n");
    for (const std::string& day : days) {
        auto found = byDay.find(day);
        Centavos gross = found == byDay.end() ? 0 : found->second.gross;
        std::fprintf(out, "%s %14s %s\n", day.c_str(), formatAmount(gross).c_str(), bar(gross, largest, utf8).c_str());
    }
}

std::string salesCsv(const std::vector<JournalSale>& sales, const std::string& from, const std::string& to)
{
    // Rows end in CRLF, and the items column is the sum of item quantities, not the number of
    // lines.
    std::string csv = "receipt,time,cashier,items,total,taxable,vat,cash,change\r\n";
    for (const JournalSale& s : sales) {
        if (!inRange(s, from, to))
            continue;
        long long items = 0;
        for (const JournalItem& item : s.items)
            items += item.quantity;
        csv += std::to_string(s.receipt) + "," + csvField(s.time) + "," + csvField(s.cashier) + "," +
               std::to_string(items) + "," + formatAmount(s.total) + "," + formatAmount(s.taxable) + "," +
               formatAmount(s.vat) + "," + formatAmount(s.cash) + "," + formatAmount(s.change) + "\r\n";
    }
    return csv;
}

int runReport(int argc, char** argv)
{
    std::string from, to, csvFile;
    // Each option takes the next argument as its value, and a later one replaces an earlier one;
    // an option given last with no value is refused as unknown.
    for (int i = 0; i < argc; ++i) {
        std::string option = argv[i];
        if ((option == "--from" || option == "--to" || option == "--csv") && i + 1 < argc) {
            (option == "--from" ? from : option == "--to" ? to : csvFile) = argv[++i];
            continue;
        }
        return usage(("unknown option " + option).c_str());
    }
    // With neither date, both are today; with only --to, the range is that one day; with only
    // --from, it runs to today, or to from itself when from is later.
    if (from.empty())
        from = to.empty() ? today() : to;
    if (to.empty())
        to = std::max(from, today());
    if (!isDate(from) || !isDate(to))
        return usage("dates are written YYYY-MM-DD");

    // An admin's name and password, typed (not echoed) or given by a script.
    std::string username, password;
    std::printf("Username: ");
    std::fflush(stdout);
    readLineFrom(stdin, username);
    std::printf("Password: ");
    std::fflush(stdout);
#ifdef _WIN32
    // The terminal mode is restored only when it was changed.
    bool quiet = setTerminalInputMode(_fileno(stdin), true);
#else
    bool quiet = setTerminalInputMode(STDIN_FILENO, true);
#endif
    readLineFrom(stdin, password);
    if (quiet)
        restoreTerminalInputMode();
    if (!loadAdmins(false))
        return 1;
    bool admin = false;
    // Both name and password must match the same admin entry.
    for (int i = 0; i < adminCount && !admin; ++i)
        admin = username == admins[i].username && password == admins[i].password;
    if (!admin) {
        std::printf("Invalid credentials!\n");
        return 1;
    }

    std::string text;
    bool missing = false;
    bool read = false;
    {
        // The lock is held only while the file is read, and parsing happens after it is released.
        StoreLock lock; // a sale being appended at a counter is read whole or not at all
        read = readFileText(JOURNAL_FILE, text, missing);
    }
    // A journal that does not exist leaves the text empty, so the report shows no sales.
    if (!read && !missing) {
        std::printf("\xE2\x9D\x8C Cannot read %s: %s\n", JOURNAL_FILE, std::strerror(errno));
        return 1;
    }
    JournalRead journal = readJournal(text);
    if (journal.brokenLine != 0) {
        std::printf("journal broken at line %d: %s\n", journal.brokenLine, journal.why.c_str());
        // Status 2 sets a broken journal chain apart from refused input.
        return 2;
    }
    std::printf("journal intact: %zu sales\n", journal.sales.size());
    if (journal.sales.empty())
        std::printf("The journal starts with the next sale.\n");
    else
        std::printf("The journal covers sales from %s on.\n", journal.sales.front().time.c_str());
    // Receipts of sales made before the journal began are not in it.
    std::set<int> journalled;
    for (const JournalSale& s : journal.sales)
        journalled.insert(s.receipt);
    int older = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        int number = 0;
        // The name must be exactly what receiptFileName gives for the parsed number, so a name
        // that only begins the same way is not counted. A directory error ends the count without a
        // message.
        if (std::sscanf(name.c_str(), "receipt%d.txt", &number) == 1 && receiptFileName(number) == name &&
            !journalled.count(number))
            ++older;
    }
    if (older > 0)
        std::printf("%d receipt files are not in the journal (sales from before it began).\n", older);

    printReport(stdout, journal.sales, from, to, terminalSpeaksUtf8());
    if (!csvFile.empty()) {
        const std::string csv = salesCsv(journal.sales, from, to);
        FILE* f = std::fopen(csvFile.c_str(), "wb");
        bool ok = f && std::fwrite(csv.data(), 1, csv.size(), f) == csv.size();
        // fclose runs even when the write fell short, and ok stays true only if both the write and
        // the close succeeded.
        ok = (f && std::fclose(f) == 0) && ok;
        if (!ok) {
            std::printf("\xE2\x9D\x8C Cannot write %s\n", csvFile.c_str());
            return 1;
        }
        std::printf("\nSales written to %s\n", csvFile.c_str());
    }
    return 0;
}
