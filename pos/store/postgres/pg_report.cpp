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

void add(SalesSums::Row& row, long long sales, ReportSum gross, ReportSum taxable, ReportSum vat)
{
    row.sales += sales;
    row.gross += gross;
    row.taxable += taxable;
    row.vat += vat;
}

} // namespace

bool pg_store::sumSales(const JournalRead& journal, const std::string& from, const std::string& to, SalesSums& sums,
                        std::string& why)
{
    sums = SalesSums{};
    const std::vector<std::string> values = {std::to_string(journal.sales.size()), from, to};
    PgResult sales, products;
    // Both sums in one read-only transaction, again after a lost connection
    // (the retry rule of every change).
    auto read = [&](PgConnection& db) -> TxBodyResult {
        // One pass over the sales for both tables: the rows per day and
        // cashier are few (days x cashiers), and are added up here.
        sales = db.exec("SELECT to_char(s.sold_on, 'YYYY-MM-DD'), s.cashier, count(*), sum(s.total),"
                        " sum(s.taxable), sum(s.vat) FROM sales s" +
                            std::string(RANGE) + " GROUP BY s.sold_on, s.cashier",
                        values);
        if (!sales.ok())
            return {TxEnd::Failed, std::move(sales)};
        // Grouped by name too, with each name's latest line (sale, then line:
        // a sale has at most MAX_CART_ITEMS lines), so that the name of a
        // product's latest sale is found without sorting its lines.
        products = db.exec("SELECT i.barcode, i.name, max(s.seq * 1000 + i.line_no), sum(i.quantity),"
                           " sum(i.amount) FROM sale_items i JOIN sales s ON s.receipt = i.receipt" +
                               std::string(RANGE) + " GROUP BY i.barcode, i.name",
                           values);
        if (!products.ok())
            return {TxEnd::Failed, std::move(products)};
        return {TxEnd::Commit, {}};
    };
    if (runTransaction(connection(), read, why) != TxOutcome::Committed) {
        why = "the report's sums from the store's database: " + why;
        return false;
    }
    for (int r = 0; r < sales.rows(); ++r) {
        const long long count = sales.number(r, 2);
        const ReportSum gross = sumOf(sales.text(r, 3)), taxable = sumOf(sales.text(r, 4)),
                        vat = sumOf(sales.text(r, 5));
        add(sums.byDay[sales.text(r, 0)], count, gross, taxable, vat);
        add(sums.byCashier[sales.text(r, 1)], count, gross, taxable, vat);
        add(sums.all, count, gross, taxable, vat);
    }
    std::map<std::string, ReportSum> latestLine;
    for (int r = 0; r < products.rows(); ++r) {
        const std::string barcode = products.text(r, 0);
        SalesSums::ProductRow& product = sums.byProduct[barcode];
        const ReportSum latest = sumOf(products.text(r, 2));
        auto [seen, first] = latestLine.try_emplace(barcode, latest);
        if (first || latest > seen->second) {
            seen->second = latest;
            product.name = products.text(r, 1);
        }
        product.quantity += sumOf(products.text(r, 3));
        product.amount += sumOf(products.text(r, 4));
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
