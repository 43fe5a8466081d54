// The sales journal, `sales_journal.jsonl` in the store folder: one JSON line
// per finished sale, appended under the store lock and synced before the sale
// is reported done. Each line carries the SHA-256 of the line before it
// ("prev"; 64 zeros for the first) and of itself up to its "hash" field, so an
// edited, deleted, reordered or cut line shows where it happened.
//
// A line, in this order (without the line breaks):
//   {"prev":"<64 hex>","receipt":N,"time":"<ISO 8601>","cashier":"...",
//    "lines":[{"barcode":"...","name":"...","quantity":N,"unit_price":N,"amount":N},...],
//    "total":N,"taxable":N,"vat":N,"cash":N,"change":N,"hash":"<64 hex>"}
// with amounts in centavos. A line of a product kept in lots adds, after its
// "amount", "lots":[{"lot":"CODE","expiry":"YYYY-MM-DD","quantity":N},...]
// (the units taken from each lot); other lines are as they always were.
#pragma once

#include "store/journal_reader.h"
#include "store/records.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

constexpr const char* JOURNAL_FILE = "sales_journal.jsonl";

// The line of `sale` after the line `previous` ("" for the first), without its line end.
std::string journalLine(const JournalSale& sale, const std::string& previous);

// Appends `sale` to the journal in the working folder, synced: from then on
// the sale is recorded. The caller holds the store lock. `appended` is the
// journal's size before and after, and the line written (without its line
// end). On failure the journal is left as it was and the answer is false.
struct JournalAppend {
    long long before = 0, after = 0;
    std::string line;
};
bool appendToJournal(const JournalSale& sale, JournalAppend& appended);

// Puts the journal back to `size` bytes (a line appended and then given up), synced.
bool cutJournalTo(long long size);

// Reads the journal file of the working folder through `reader`, piece by
// piece. The caller holds the store lock and `unlock` lets it go once the
// rest cannot change under the reading. A missing journal holds no sales.
// False with the system's reason in `why` when the file cannot be read.
bool readJournalFile(JournalReader& reader, const std::function<void()>& unlock, std::string& why);

// The line of the journal file `f` that ends (its line feed included) at
// byte `end`; "" when `end` is 0. False when it cannot be read or `end` is
// no line's end.
bool journalLineEndingAt(FILE* f, long long end, std::string& line);

// Lower-case hex SHA-256 of `text`.
std::string sha256Hex(const std::string& text);
