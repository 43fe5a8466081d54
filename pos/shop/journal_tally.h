// What `pos report` keeps of the sales journal while its sales stream by:
// each sale is checked (its own arithmetic) and added up, and only what the
// report prints afterwards stays (counts, the hashes the chain heads need,
// receipt numbers, the CSV rows asked for). A journal of a million sales
// passes through without being kept.
#pragma once

#include "shop/journal_check.h"
#include "store/journal_reader.h"
#include "store/sales_sums.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class JournalTally {
public:
    // Sums and CSV rows cover `from` to `to` (YYYY-MM-DD, both included);
    // `noted` are the chain heads to hold the journal against.
    JournalTally(std::string from, std::string to, const std::vector<ChainHead>& noted, bool wantCsv);

    // Takes the next sale (a JournalSaleTaker): false, with the reason,
    // when the sale does not add up.
    bool take(const JournalSale& sale, std::string_view hash, std::string& why);
    JournalSaleTaker taker()
    {
        return [this](const JournalSale& sale, std::string_view hash, std::string& why) {
            return take(sale, hash, why);
        };
    }

    long long sales() const { return sales_; }
    ChainHead head() const { return chainHeadOf(sales_, lastHash_); }
    // Empty when the journal taken begins with the chain `noted`: one of
    // those given at the start, or the head (no other sale's hash is kept).
    std::string mismatchWith(const ChainHead& noted) const;
    const std::string& firstTime() const { return firstTime_; }
    const std::vector<int>& receipts() const { return receipts_; } // in journal order
    const SalesSums& sums() const { return sums_; }
    std::string csv() const; // the sales in range, when asked for

private:
    std::string from_, to_;
    bool wantCsv_;
    long long sales_ = 0;
    std::string lastHash_ = std::string(64, '0');
    std::map<long long, std::string> notedHashes_; // sale number -> its hash, for each noted head
    std::string firstTime_;
    std::vector<int> receipts_;
    SalesSums sums_;
    std::string csvRows_;
};
