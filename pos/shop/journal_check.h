// What the sales journal can prove beyond its own chain. The chain shows a
// line edited, reordered or deleted in the middle; it cannot show lines cut
// from the end, a journal removed whole, or a chain recomputed by whoever
// rewrites the file. For those the owner notes the chain head `N:HASH` (the
// number of sales and the start of the last line's hash) somewhere else, and
// a later report checks that the journal still begins with that chain.
// Each sale's own arithmetic is checked too, so a line written by anything
// but the till shows where its numbers do not add up.
#pragma once

#include "store/records.h"

#include <string>

// The shortest hash a head may give: 64 bits cannot be met by chance, nor
// by a forger recomputing the chain.
constexpr size_t HEAD_HASH_DIGITS = 16;

struct ChainHead {
    long long sales = 0;
    std::string hash; // lower-case hex, HEAD_HASH_DIGITS to 64 digits
};

// "N:HASH" with N a count of sales and HASH 16 to 64 hex digits.
bool parseChainHead(const std::string& text, ChainHead& head);
std::string formatChainHead(const ChainHead& head);

// The head of what `journal` holds (intact or up to its break).
ChainHead chainHeadOf(const JournalRead& journal);
// The head of a journal of `sales` sales whose last line's hash is `lastHash`.
ChainHead chainHeadOf(long long sales, const std::string& lastHash);

// Empty when the journal begins with the chain `noted`; otherwise why not.
std::string noteMismatch(const JournalRead& journal, const ChainHead& noted);
// The same for a journal of `held` sales whose sale number `noted.sales`
// has the hash `notedSaleHash` (unused when it holds fewer; 64 zeros for sale 0).
std::string noteMismatch(long long held, const std::string& notedSaleHash, const ChainHead& noted);

// Empty when the sale adds up: each line is quantity x unit price, the lines
// make the total, taxable + VAT = total with the taxable part rounded as the
// till rounds it, and change = cash - total, all within the till's limits.
std::string saleArithmeticProblem(const JournalSale& sale);

