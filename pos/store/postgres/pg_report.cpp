// The report's sums on the database store: the server groups the sales by
// day, cashier and product (the journal's lines are still read whole for
// the chain check, but not added up here). Only the sales the report read
// count (seq up to the journal's length), so a sale made since at a counter
// cannot slip into the sums. The server's totals are held against the
// totals of the journal's lines: a sales row changed without its chained
// line would otherwise go unseen in the sums.
#include "store/postgres/pg_store.h"

#include "store/postgres/pg_transaction.h"

namespace {

// A whole number as the server writes a sum (numeric: no fraction, any length).
ReportSum sumOf(const std::string& text)
{
    ReportSum value = 0;
    const bool negative = !text.empty() && text[0] == '-';
    for (size_t i = negative ? 1 : 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

const char* const RANGE = " WHERE s.seq <= $1 AND s.sold_on BETWEEN CAST($2 AS DATE) AND CAST($3 AS DATE)";

bool readRows(PgConnection& db, const std::string& sql, const std::vector<std::string>& values,
              std::map<std::string, SalesSums::Row>& rows, std::string& why)
{
    PgResult result = db.exec(sql, values);
    if (!result.ok()) {
        why = result.error();
        return false;
    }
    for (int r = 0; r < result.rows(); ++r)
        rows[result.text(r, 0)] = {result.number(r, 1), sumOf(result.text(r, 2)), sumOf(result.text(r, 3)),
                                   sumOf(result.text(r, 4))};
    return true;
}

} // namespace

bool pg_store::sumSales(const JournalRead& journal, const std::string& from, const std::string& to, SalesSums& sums,
                        std::string& why)
{
    sums = SalesSums{};
    PgConnection& db = connection();
    if (!ensureConnected(db, why)) {
        why = "the store's database: " + why;
        return false;
    }
    const std::vector<std::string> values = {std::to_string(journal.sales.size()), from, to};
    const std::string sums4 = ", count(*), sum(s.total), sum(s.taxable), sum(s.vat) FROM sales s";
    bool ok = readRows(db, "SELECT to_char(s.sold_on, 'YYYY-MM-DD')" + sums4 + RANGE + " GROUP BY s.sold_on", values,
                       sums.byDay, why) &&
              readRows(db, "SELECT s.cashier" + sums4 + RANGE + " GROUP BY s.cashier", values, sums.byCashier, why);
    PgResult products;
    if (ok) {
        // A product's name is the one its latest sale gave it, as on the text store.
        products = db.exec("SELECT i.barcode, (array_agg(i.name ORDER BY s.seq DESC, i.line_no DESC))[1],"
                           " sum(i.quantity), sum(i.amount) FROM sale_items i JOIN sales s ON s.receipt = i.receipt" +
                               std::string(RANGE) + " GROUP BY i.barcode",
                           values);
        ok = products.ok();
        if (!ok)
            why = products.error();
    }
    if (!ok) {
        why = "the report's sums from the store's database: " + why;
        return false;
    }
    for (int r = 0; r < products.rows(); ++r)
        sums.byProduct[products.text(r, 0)] = {products.text(r, 1), sumOf(products.text(r, 2)),
                                               sumOf(products.text(r, 3))};
    for (const auto& [day, row] : sums.byDay) {
        sums.all.sales += row.sales;
        sums.all.gross += row.gross;
        sums.all.taxable += row.taxable;
        sums.all.vat += row.vat;
    }

    // The journal's own totals over the same days.
    SalesSums::Row lines;
    ReportSum quantity = 0, amount = 0, quantityRows = 0, amountRows = 0;
    for (const JournalSale& sale : journal.sales) {
        const std::string day = sale.time.substr(0, 10);
        if (day < from || day > to)
            continue;
        ++lines.sales;
        lines.gross += sale.total;
        lines.taxable += sale.taxable;
        lines.vat += sale.vat;
        for (const JournalItem& item : sale.items) {
            quantity += item.quantity;
            amount += item.amount;
        }
    }
    for (const auto& [barcode, row] : sums.byProduct) {
        quantityRows += row.quantity;
        amountRows += row.amount;
    }
    if (!(lines == sums.all) || quantity != quantityRows || amount != amountRows) {
        why = "the sales rows of the store's database do not add up to its journal lines (the rows were changed "
              "apart from the journal)";
        return false;
    }
    return true;
}
