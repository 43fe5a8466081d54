/*
 * Matches the journal's receipt numbers against the receipt files' numbers: both are sorted with
 * duplicates dropped, then differenced each way, and file numbers with no journal line are split
 * by the journal's first sale.
 */
#include "shop/receipt_cross_check.h"

#include "store/store.h"

#include <algorithm>
#include <iterator>

namespace {

std::vector<int> sortedOnce(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

ReceiptCrossCheck crossCheckReceiptNumbers(const std::vector<int>& journalled, const std::vector<int>& receiptFiles)
{
    // Sorted vectors, not sets: a journal may hold a million sales.
    ReceiptCrossCheck check;
    const std::vector<int> sales = sortedOnce(journalled), files = sortedOnce(receiptFiles);
    std::vector<int> notInJournal;
    std::set_difference(files.begin(), files.end(), sales.begin(), sales.end(), std::back_inserter(notInJournal));
    std::set_difference(sales.begin(), sales.end(), files.begin(), files.end(), std::back_inserter(check.missingFiles));
    for (int number : notInJournal) {
        // The split uses the first sale in journal order, not the smallest number, and with no
        // sales every extra file counts as older. Example: journal 5, 6, 8 and files 3, 5, 7 give
        // one older (3), unjournalled 7 and missing files 6 and 8.
        if (journalled.empty() || number < journalled.front())
            ++check.older;
        else
            check.unjournalled.push_back(number);
    }
    return check;
}

ReceiptCrossCheck crossCheckReceipts(const std::vector<JournalSale>& sales, const std::vector<int>& receiptFiles)
{
    std::vector<int> journalled;
    for (const JournalSale& sale : sales)
        journalled.push_back(sale.receipt);
    return crossCheckReceiptNumbers(journalled, receiptFiles);
}

std::string receiptNameList(const std::vector<int>& numbers)
{
    constexpr size_t SHOWN = 10;
    std::string list;
    for (size_t i = 0; i < numbers.size() && i < SHOWN; ++i)
        list += (i ? ", " : "") + receiptFileName(numbers[i]);
    // More than ten numbers show the first ten and end in ", ...".
    return numbers.size() > SHOWN ? list + ", ..." : list;
}
