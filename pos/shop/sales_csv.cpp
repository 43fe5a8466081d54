/*
 * Builds the sales CSV as one string in memory. salesCsv writes the header, keeps the sales whose
 * day (the first ten characters of their time) lies in the range, and adds one salesCsvRow for
 * each. The two text cells pass through csvTextCell.
 */
#include "shop/sales_csv.h"

#include "shop/money.h"

std::string csvTextCell(const std::string& text)
{
    // For example, "=SUM(A1)" becomes "'=SUM(A1)" and is then quoted, "a,b" is quoted, and any
    // quote inside a cell is doubled.
    const bool formula = !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
    const std::string cell = formula ? "'" + text : text;
    if (!formula && cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string out = "\"";
    for (char c : cell)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

const char* const SALES_CSV_HEADER = "receipt,time,cashier,items,total,taxable,vat,cash,change\r\n";

std::string salesCsvRow(const JournalSale& s)
{
    // The item count sums the quantities of all lines, not the number of lines.
    long long items = 0;
    for (const JournalItem& item : s.items)
        items += item.quantity;
    // Numbers are written by the program itself: only the two texts can carry a formula.
    return std::to_string(s.receipt) + "," + csvTextCell(s.time) + "," + csvTextCell(s.cashier) + "," +
           std::to_string(items) + "," + formatAmount(s.total) + "," + formatAmount(s.taxable) + "," +
           formatAmount(s.vat) + "," + formatAmount(s.cash) + "," + formatAmount(s.change) + "\r\n";
}

std::string salesCsv(const std::vector<JournalSale>& sales, const std::string& from, const std::string& to)
{
    std::string csv = SALES_CSV_HEADER;
    for (const JournalSale& s : sales) {
        // Plain string comparison works because YYYY-MM-DD texts order as their days do.
        const std::string day = s.time.substr(0, 10);
        if (day >= from && day <= to)
            csv += salesCsvRow(s);
    }
    return csv;
}
