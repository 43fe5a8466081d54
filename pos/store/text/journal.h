// The sales journal, `sales_journal.jsonl` in the store folder: one JSON line
// per finished sale, appended under the store lock and synced before the sale
// is reported done. Each line carries the SHA-256 of the line before it
// ("prev"; 64 zeros for the first) and of itself up to its "hash" field, so an
// edited, deleted, reordered or cut line shows where it happened.
#pragma once

#include "shop/money.h"

#include <string>
#include <vector>

constexpr const char* JOURNAL_FILE = "sales_journal.jsonl";

struct JournalItem {
    std::string barcode;
    std::string name;
    int quantity = 0;
    Centavos unitPrice = 0;
    Centavos amount = 0;
};

struct JournalSale {
    int receipt = 0;
    std::string time; // local time, ISO 8601 with offset: 2026-12-06T14:16:09+08:00
    std::string cashier;
    std::vector<JournalItem> items;
    Centavos total = 0, taxable = 0, vat = 0, cash = 0, change = 0;
};

// The local time `when` as the journal writes it.
std::string journalTime(long long when);

// The line of `sale` after the line `previous` ("" for the first), without its line end.
std::string journalLine(const JournalSale& sale, const std::string& previous);

// Appends `sale` to the journal in the working folder, synced. The caller
// holds the store lock. On failure the journal is left as it was and the
// answer is false.
bool appendToJournal(const JournalSale& sale);

// What a journal holds: every sale up to the first line that breaks the
// chain or cannot be read (`brokenLine`, counted from 1; 0 when intact).
struct JournalRead {
    std::vector<JournalSale> sales;
    std::vector<std::string> hashes; // each sale's line hash (its "hash" field), in order
    int brokenLine = 0;
    std::string why;
};
JournalRead readJournal(const std::string& text);

// Lower-case hex SHA-256 of `text`.
std::string sha256Hex(const std::string& text);
