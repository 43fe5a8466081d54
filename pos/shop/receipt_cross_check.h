// The receipt files of the folder held against the journal. A receipt file
// numbered before the journal's first sale is from before the journal began;
// one numbered after it with no journal line, and a journal sale whose file
// is gone, are the record contradicting itself.
#pragma once

#include "store/records.h"

#include <string>
#include <vector>

struct ReceiptCrossCheck {
    int older = 0;                 // receipt files from before the journal began
    std::vector<int> unjournalled; // receipt files after the journal's first sale, not in it
    std::vector<int> missingFiles; // journal sales whose receipt file is not in the folder
};

// `journalled`: the journal's receipt numbers in journal order.
ReceiptCrossCheck crossCheckReceiptNumbers(const std::vector<int>& journalled, const std::vector<int>& receiptFiles);
ReceiptCrossCheck crossCheckReceipts(const std::vector<JournalSale>& sales, const std::vector<int>& receiptFiles);

// "receipt0003.txt, receipt0007.txt" for the first few numbers, then ", ..."
std::string receiptNameList(const std::vector<int>& numbers);
