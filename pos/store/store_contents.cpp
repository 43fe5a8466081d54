/*
 * Gives two views of a whole store. One is the highest receipt number among the journal's sales,
 * starting from 0 so that no sales gives 0. The other is a one-line count of what each table and
 * log holds.
 */
#include "store/store_contents.h"

#include <algorithm>

int highestJournalReceipt(const JournalRead& journal)
{
    int highest = 0;
    for (const JournalSale& sale : journal.sales)
        highest = std::max(highest, sale.receipt);
    return highest;
}

namespace {

// Counts lines, including a last one without its line end: "a\nb" and "a\nb\n" both give 2, and ""
// gives 0.
size_t lineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n' ? 1 : 0);
}

} // namespace

std::string contentsSummary(const StoreContents& c)
{
    const std::pair<size_t, const char*> counts[] = {
        {c.products.size(), "products"},
        {c.cashiers.size(), "cashiers"},
        {c.admins.size(), "admins"},
        {lineCount(c.activityLog), "log lines"},
        {c.lots.size(), "lots"},
        {lineCount(c.stockLog), "stock log lines"},
        {c.receipts.size(), "receipts"},
        {c.journal.sales.size(), "sales"},
    };
    std::string text;
    for (const auto& [count, name] : counts) {
        if (count != 0)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    }
    return text.empty() ? "nothing" : text;
}
