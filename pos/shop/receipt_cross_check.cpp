#include "shop/receipt_cross_check.h"

#include "store/store.h"

#include <algorithm>
#include <set>

ReceiptCrossCheck crossCheckReceipts(const std::vector<JournalSale>& sales, const std::vector<int>& receiptFiles)
{
    ReceiptCrossCheck check;
    std::set<int> journalled;
    for (const JournalSale& sale : sales)
        journalled.insert(sale.receipt);
    const std::set<int> files(receiptFiles.begin(), receiptFiles.end());
    for (int number : files) {
        if (journalled.count(number))
            continue;
        if (sales.empty() || number < sales.front().receipt)
            ++check.older;
        else
            check.unjournalled.push_back(number);
    }
    for (int number : journalled) {
        if (!files.count(number))
            check.missingFiles.push_back(number);
    }
    return check;
}

std::string receiptNameList(const std::vector<int>& numbers)
{
    constexpr size_t SHOWN = 10;
    std::string list;
    for (size_t i = 0; i < numbers.size() && i < SHOWN; ++i)
        list += (i ? ", " : "") + receiptFileName(numbers[i]);
    return numbers.size() > SHOWN ? list + ", ..." : list;
}
