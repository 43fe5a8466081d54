#include "store/store_contents.h"

#include <algorithm>

int highestJournalReceipt(const JournalRead& journal)
{
    int highest = 0;
    for (const JournalSale& sale : journal.sales)
        highest = std::max(highest, sale.receipt);
    return highest;
}

std::string contentsSummary(const StoreContents& c)
{
    const size_t logLines = static_cast<size_t>(std::count(c.activityLog.begin(), c.activityLog.end(), '\n')) +
                            (!c.activityLog.empty() && c.activityLog.back() != '\n' ? 1 : 0);
    const std::pair<size_t, const char*> counts[] = {
        {c.products.size(), "products"}, {c.cashiers.size(), "cashiers"}, {c.admins.size(), "admins"},
        {logLines, "log lines"},         {c.receipts.size(), "receipts"}, {c.journal.sales.size(), "sales"},
    };
    std::string text;
    for (const auto& [count, name] : counts) {
        if (count != 0)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    }
    return text.empty() ? "nothing" : text;
}
