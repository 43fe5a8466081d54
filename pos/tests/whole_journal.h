// The store's journal as the report reads it, every sale kept (the report
// itself drops each sale once it is checked and added up).
#pragma once

#include "store/store.h"

#include <string>
#include <string_view>

inline bool readWholeJournal(JournalRead& journal, std::string& why)
{
    journal = JournalRead{};
    JournalEnd end;
    const bool read = readSalesJournal(
        [&journal](const JournalSale& sale, std::string_view hash, std::string&) {
            journal.sales.push_back(sale);
            journal.hashes.emplace_back(hash);
            return true;
        },
        end, why);
    journal.brokenLine = end.brokenLine;
    journal.why = end.why;
    return read;
}
