/*
 * Prints the sales report from summed sales: tables by day and by cashier, each with a total row,
 * products by amount, and a chart of gross per day. Amount columns share one width, widened to the
 * widest formatted amount before any line is printed. The chart lists every day of a range of up
 * to 62 days, or only the days with sales for a longer range, with bars scaled to the day of
 * largest gross.
 */
#include "shop/report_tables.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace {

using Sums = SalesSums::Row;

struct ProductSums {
    std::string barcode, name;
    ReportSum quantity = 0, amount = 0;
};

std::string digitsOf(ReportSum magnitude)
{
    std::string digits;
    // The do-while writes a single "0" for zero.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    return digits;
}

// Days from..to when the range is short enough to chart them all.
std::vector<std::string> daysBetween(const std::string& from, const std::string& to)
{
    std::vector<std::string> days;
    std::tm day{};
    day.tm_year = std::stoi(from.substr(0, 4)) - 1900;
    day.tm_mon = std::stoi(from.substr(5, 2)) - 1;
    day.tm_mday = std::stoi(from.substr(8, 2));
    // Noon keeps a daylight-saving shift of an hour from moving mktime's result onto another date.
    day.tm_hour = 12;
    for (int i = 0; i < 62; ++i) {
        std::tm copy = day;
        copy.tm_mday += i;
        // mktime carries a day of month past the month's end into the next month.
        std::mktime(&copy);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &copy);
        // A range whose end comes before its start returns no days at once.
        if (std::string(text) > to)
            return days;
        days.push_back(text);
    }
    // A range of more than 62 days returns empty, and printReport then charts only the days with
    // sales.
    return {}; // too long: only the days with sales
}

} // namespace

std::string formatReportSum(ReportSum centavos)
{
    const bool negative = centavos < 0;
    const ReportSum magnitude = negative ? -centavos : centavos; // sums stay far from the 128-bit edge
    const int cents = static_cast<int>(magnitude % 100);
    std::string text = negative ? "-" : "";
    // Example: -5 gives "-", "0", ".", "0", "5", that is "-0.05".
    text += digitsOf(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

std::string reportBar(ReportSum value, ReportSum largest, bool utf8)
{
    constexpr int WIDTH = 40;
    if (largest <= 0 || value <= 0)
        return "";
    // The bar is 40 cells measured in eighths: a value half the largest gives 160 eighths, 20 full
    // cells; values above the largest are clamped to it.
    const long long eighths = static_cast<long long>(std::min(value, largest) * (WIDTH * 8) / largest);
    if (!utf8)
        return std::string(static_cast<size_t>((eighths + 4) / 8), '#');
    // Eight pieces indexed by the leftover eighths; the first is empty.
    static const char* const partial[] = {"", "\xE2\x96\x8F", "\xE2\x96\x8E", "\xE2\x96\x8D",
                                          "\xE2\x96\x8C", "\xE2\x96\x8B", "\xE2\x96\x8A", "\xE2\x96\x89"};
    std::string out;
    for (long long i = 0; i < eighths / 8; ++i)
        out += "\xE2\x96\x88";
    return out + partial[eighths % 8];
}

void printReport(FILE* out, const std::vector<JournalSale>& sales, const std::string& from, const std::string& to,
                 bool utf8)
{
    // Sums the sales over the range, then prints through the other overload.
    printReport(out, sumJournalSales(sales, from, to), from, to, utf8);
}

void printReport(FILE* out, const SalesSums& sums, const std::string& from, const std::string& to, bool utf8)
{
    const std::map<std::string, Sums>& byDay = sums.byDay;
    const std::map<std::string, Sums>& byCashier = sums.byCashier;
    const std::map<std::string, SalesSums::ProductRow>& byProduct = sums.byProduct;
    const Sums& all = sums.all;
    // Columns grow to the widest amount, so no row wraps or runs into the next column.
    int width = 14;
    auto fit = [&](ReportSum amount) { width = std::max(width, static_cast<int>(formatReportSum(amount).size())); };
    // Product quantities are not fitted; their column stays ten characters wide.
    for (const auto* rows : {&byDay, &byCashier}) {
        for (const auto& [key, s] : *rows) {
            fit(s.gross);
            fit(s.taxable);
            fit(s.vat);
        }
    }
    fit(all.gross);
    fit(all.taxable);
    fit(all.vat);
    for (const auto& [barcode, p] : byProduct)
        fit(p.amount);

    std::fprintf(out, "\n=== SALES %s TO %s ===\n", from.c_str(), to.c_str());
    auto row = [&](const std::string& key, const Sums& s, const char* end) {
        std::fprintf(out, "%-20s %6lld %*s %*s %*s%s", key.c_str(), s.sales, width, formatReportSum(s.gross).c_str(),
                     width, formatReportSum(s.taxable).c_str(), width, formatReportSum(s.vat).c_str(), end);
    };
    auto table = [&](const char* heading, const std::map<std::string, Sums>& rows) {
        std::fprintf(out, "%-20s %6s %*s %*s %*s\n", heading, "SALES", width, "GROSS", width, "TAXABLE", width, "VAT");
        for (const auto& [key, s] : rows)
            row(key, s, "\n");
        // Both tables end with the same overall total row.
        row("TOTAL", all, "\n\n");
    };
    table("DAY", byDay);
    table("CASHIER", byCashier);

    std::vector<ProductSums> products;
    for (const auto& [barcode, p] : byProduct)
        products.push_back({barcode, p.name, p.quantity, p.amount});
    // Stable, so products with equal amount and quantity keep their barcode order from the map.
    std::stable_sort(products.begin(), products.end(), [](const ProductSums& a, const ProductSums& b) {
        return a.amount != b.amount ? a.amount > b.amount : a.quantity > b.quantity;
    });
    std::fprintf(out, "%-15s %-20s %10s %*s\n", "BARCODE", "NAME", "QUANTITY", width, "AMOUNT");
    for (const ProductSums& p : products)
        std::fprintf(out, "%-15s %-20s %10s %*s\n", p.barcode.c_str(), p.name.c_str(), digitsOf(p.quantity).c_str(),
                     width, formatReportSum(p.amount).c_str());

    std::vector<std::string> days = daysBetween(from, to);
    if (days.empty()) {
        for (const auto& [day, s] : byDay)
            days.push_back(day);
    }
    ReportSum largest = 0;
    // Bars scale to the largest daily gross; days in range without sales print 0 and no bar.
    for (const auto& [day, s] : byDay)
        largest = std::max(largest, s.gross);
    std::fprintf(out, "\nGROSS PER DAY\n");
    for (const std::string& day : days) {
        auto found = byDay.find(day);
        const ReportSum gross = found == byDay.end() ? 0 : found->second.gross;
        std::fprintf(out, "%s %*s %s\n", day.c_str(), width, formatReportSum(gross).c_str(),
                     reportBar(gross, largest, utf8).c_str());
    }
}
