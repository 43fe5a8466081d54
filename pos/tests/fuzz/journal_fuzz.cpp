// Fuzz target for the sales journal and the report built from it (`pos
// report` reads a file anyone with access to the folder may have changed).
// Each input line gets its chain links recomputed before it is read, the way
// a forger who rewrites the file would: so mutated sales get past the hash
// check and reach the sale checks, the tables and the CSV. Any bytes are
// sales up to a named broken line, never a crash; and the streaming reader,
// given the bytes whole or in pieces, reads exactly what a plain reader of
// its own (journal_reference.cpp) reads.
#include "journal_reference.h"
#include "store/text/journal.h"
#include "shop/journal_check.h"
#include "shop/journal_tally.h"
#include "shop/report_tables.h"
#include "shop/sales_csv.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const std::string PREV_FIELD = "{\"prev\":\"";
const std::string HASH_FIELD = ",\"hash\":\"";

// The input with every line's "prev" and "hash" made right for the lines
// before it: a line ends at its last hash field (or gets one).
std::string relinked(const std::string& input)
{
    std::string out, previous;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        const bool cut = end == std::string::npos; // a cut last line stays cut
        std::string line = input.substr(start, cut ? std::string::npos : end - start);
        start = cut ? input.size() : end + 1;
        if (line.compare(0, PREV_FIELD.size(), PREV_FIELD) == 0 && line.size() >= PREV_FIELD.size() + 64)
            line.replace(PREV_FIELD.size(), 64, previous.empty() ? std::string(64, '0') : sha256Hex(previous));
        const size_t hashAt = line.rfind(HASH_FIELD);
        if (hashAt != std::string::npos)
            line.resize(hashAt);
        line += HASH_FIELD + sha256Hex(line) + "\"}";
        out += line + (cut ? "" : "\n");
        previous = line;
    }
    return out;
}

bool sameSale(const JournalSale& a, const JournalSale& b)
{
    if (a.receipt != b.receipt || a.time != b.time || a.cashier != b.cashier || a.total != b.total ||
        a.taxable != b.taxable || a.vat != b.vat || a.cash != b.cash || a.change != b.change ||
        a.items.size() != b.items.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const JournalItem &x = a.items[i], &y = b.items[i];
        if (x.barcode != y.barcode || x.name != y.name || x.quantity != y.quantity || x.unitPrice != y.unitPrice ||
            x.amount != y.amount || x.lots.size() != y.lots.size())
            return false;
        for (size_t k = 0; k < x.lots.size(); ++k) {
            if (x.lots[k].code != y.lots[k].code || x.lots[k].expiry != y.lots[k].expiry ||
                x.lots[k].quantity != y.lots[k].quantity)
                return false;
        }
    }
    return true;
}

bool sameRead(const JournalRead& a, const JournalRead& b)
{
    if (a.brokenLine != b.brokenLine || a.why != b.why || a.hashes != b.hashes || a.sales.size() != b.sales.size())
        return false;
    for (size_t i = 0; i < a.sales.size(); ++i) {
        if (!sameSale(a.sales[i], b.sales[i]))
            return false;
    }
    return true;
}

// `text` given to the streaming reader in pieces of 1 to 61 bytes, so that
// lines (and byte-order marks) straddle them.
JournalRead readInPieces(const std::string& text)
{
    JournalRead read;
    JournalReader reader([&read](const JournalSale& sale, std::string_view hash, std::string&) {
        read.sales.push_back(sale);
        read.hashes.emplace_back(hash);
        return true;
    });
    unsigned step = static_cast<unsigned>(text.size());
    for (size_t at = 0; at < text.size();) {
        step = step * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(1 + (step >> 16) % 61, text.size() - at);
        reader.read(std::string_view(text).substr(at, piece));
        at += piece;
    }
    const JournalEnd& end = reader.finish();
    read.brokenLine = end.brokenLine;
    read.why = end.why;
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    static FILE* nowhere = std::fopen("/dev/null", "w");
    for (const std::string& text : {raw, relinked(raw)}) {
        JournalRead read = readJournal(text);
        if (!sameRead(read, readJournalByTree(text)) || !sameRead(read, readInPieces(text)))
            __builtin_trap();
        if (read.brokenLine < 0 ||
            (read.brokenLine > 0 && read.sales.size() != static_cast<size_t>(read.brokenLine - 1)) ||
            read.hashes.size() != read.sales.size() || (read.brokenLine > 0 && read.why.empty()))
            __builtin_trap();
        // The tables and the CSV take whatever sales were read, checked or not.
        printReport(nowhere, read.sales, "2026-01-01", "2026-12-31", true);
        printReport(nowhere, read.sales, "0001-01-01", "9999-12-31", false);
        salesCsv(read.sales, "0001-01-01", "9999-12-31");

        // The report's own reading: the sales it takes are those read, up to
        // the first that does not add up, and they all add up.
        JournalTally tally("0001-01-01", "9999-12-31", {}, false);
        std::vector<JournalSale> taken;
        JournalReader reader([&](const JournalSale& sale, std::string_view hash, std::string& why) {
            if (!tally.take(sale, hash, why))
                return false;
            taken.push_back(sale);
            return true;
        });
        reader.read(text);
        const JournalEnd end = reader.finish();
        const size_t kept = taken.size();
        if (kept > read.sales.size() || end.sales != static_cast<long long>(kept) || tally.sales() != end.sales ||
            (kept < read.sales.size() && end.brokenLine != static_cast<int>(kept) + 1) ||
            (kept == read.sales.size() && end.brokenLine != read.brokenLine))
            __builtin_trap();
        for (size_t i = 0; i < kept; ++i) {
            if (!saleArithmeticProblem(taken[i]).empty() || taken[i].receipt < 1 || !sameSale(taken[i], read.sales[i]))
                __builtin_trap();
        }
        const SalesSums sums = sumJournalSales(taken, "0001-01-01", "9999-12-31");
        if (!(sums.all == tally.sums().all) || sums.byDay != tally.sums().byDay ||
            sums.byProduct != tally.sums().byProduct)
            __builtin_trap();
        ChainHead again;
        if (!parseChainHead(formatChainHead(tally.head()), again) || !tally.mismatchWith(again).empty())
            __builtin_trap();
    }
    return 0;
}
