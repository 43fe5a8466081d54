// Fuzz target for the sales journal and the report built from it (`pos
// report` reads a file anyone with access to the folder may have changed).
// Each input line gets its chain links recomputed before it is read, the way
// a forger who rewrites the file would: so mutated sales get past the hash
// check and reach the sale checks, the tables and the CSV. Any bytes are
// sales up to a named broken line, never a crash.
#include "store/text/journal.h"
#include "shop/journal_check.h"
#include "shop/report_tables.h"
#include "shop/sales_csv.h"

#include <cstddef>
#include <cstdint>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    static FILE* nowhere = std::fopen("/dev/null", "w");
    for (const std::string& text : {raw, relinked(raw)}) {
        JournalRead read = readJournal(text);
        if (read.brokenLine < 0 ||
            (read.brokenLine > 0 && read.sales.size() != static_cast<size_t>(read.brokenLine - 1)) ||
            read.hashes.size() != read.sales.size() || (read.brokenLine > 0 && read.why.empty()))
            __builtin_trap();
        // The tables and the CSV take whatever sales were read, checked or not.
        printReport(nowhere, read.sales, "2026-01-01", "2026-12-31", true);
        printReport(nowhere, read.sales, "0001-01-01", "9999-12-31", false);
        salesCsv(read.sales, "0001-01-01", "9999-12-31");

        const size_t before = read.sales.size();
        checkSalesArithmetic(read);
        if (read.sales.size() > before || (read.sales.size() < before && read.brokenLine != static_cast<int>(read.sales.size()) + 1))
            __builtin_trap();
        for (const JournalSale& sale : read.sales) {
            if (!saleArithmeticProblem(sale).empty() || sale.receipt < 1)
                __builtin_trap();
        }
        const ChainHead head = chainHeadOf(read);
        ChainHead again;
        if (!parseChainHead(formatChainHead(head), again) || !noteMismatch(read, again).empty())
            __builtin_trap();
    }
    return 0;
}
