/*
 * Adds journal sales into the report's per-day, per-cashier, per-product and overall rows,
 * counting only sales whose day lies in the range.
 */
#include "store/sales_sums.h"

namespace {

void add(SalesSums::Row& row, const JournalSale& sale)
{
    ++row.sales;
    row.gross += sale.total;
    row.taxable += sale.taxable;
    row.vat += sale.vat;
}

} // namespace

void addSale(SalesSums& sums, const JournalSale& sale)
{
    // The day key is the time's first ten characters, YYYY-MM-DD; a new map entry starts at zero.
    add(sums.byDay[sale.time.substr(0, 10)], sale);
    add(sums.byCashier[sale.cashier], sale);
    add(sums.all, sale);
    for (const JournalItem& item : sale.items) {
        SalesSums::ProductRow& p = sums.byProduct[item.barcode];
        // Overwritten by each sale, so the row keeps the name from the last sale added.
        p.name = item.name;
        p.quantity += item.quantity;
        p.amount += item.amount;
    }
}

SalesSums sumJournalSales(const std::vector<JournalSale>& sales, const std::string& from, const std::string& to)
{
    SalesSums sums;
    for (const JournalSale& sale : sales) {
        const std::string day = sale.time.substr(0, 10);
        // String comparison orders YYYY-MM-DD days correctly; both ends are included.
        if (day >= from && day <= to)
            addSale(sums, sale);
    }
    return sums;
}
