/*
 * Streams journal sales one at a time: each is checked and counted, summed and optionally made a
 * CSV row when its day is in range, and only the hashes that noted heads need are kept.
 */
#include "shop/journal_tally.h"

#include "shop/sales_csv.h"

JournalTally::JournalTally(std::string from, std::string to, const std::vector<ChainHead>& noted, bool wantCsv)
    : from_(std::move(from)), to_(std::move(to)), wantCsv_(wantCsv)
{
    for (const ChainHead& head : noted)
        notedHashes_[head.sales] = std::string(64, '0'); // sale 0 keeps the zeros; the others are filled in
}

bool JournalTally::take(const JournalSale& sale, std::string_view hash, std::string& why)
{
    const std::string problem = saleArithmeticProblem(sale);
    if (!problem.empty()) {
        why = "the sale does not add up: " + problem;
        // A sale that fails is neither counted nor summed.
        return false;
    }
    ++sales_;
    lastHash_.assign(hash);
    if (auto noted = notedHashes_.find(sales_); noted != notedHashes_.end())
        noted->second.assign(hash);
    if (sales_ == 1)
        firstTime_ = sale.time;
    receipts_.push_back(sale.receipt);
    const std::string_view day = std::string_view(sale.time).substr(0, 10);
    // YYYY-MM-DD dates compare as strings, so the time's first ten characters select the range.
    if (day >= from_ && day <= to_) {
        addSale(sums_, sale);
        if (wantCsv_)
            csvRows_ += salesCsvRow(sale);
    }
    return true;
}

std::string JournalTally::mismatchWith(const ChainHead& noted) const
{
    if (noted.sales == sales_)
        return noteMismatch(sales_, lastHash_, noted);
    auto hash = notedHashes_.find(noted.sales);
    // A count neither noted at the start nor equal to the current count finds no hash and is
    // reported as rewritten, unless it lies beyond the journal.
    return noteMismatch(sales_, hash == notedHashes_.end() ? std::string() : hash->second, noted);
}

std::string JournalTally::csv() const { return SALES_CSV_HEADER + csvRows_; }
