// The journal's sales as CSV for a spreadsheet: one row per sale (receipt,
// time, cashier, items, total, taxable, vat, cash, change) after a header row.
// A text cell a spreadsheet would run as a formula (one starting with =, +,
// -, @, a tab or a carriage return) is written with a leading apostrophe, so
// it is read as the text it is.
#pragma once

#include "store/records.h"

#include <string>
#include <vector>

// The sales from `from` to `to` (YYYY-MM-DD, both included).
std::string salesCsv(const std::vector<JournalSale>& sales, const std::string& from, const std::string& to);

// The header row, and the row of one sale (each with its line end).
extern const char* const SALES_CSV_HEADER;
std::string salesCsvRow(const JournalSale& sale);

// One text cell, quoted when it must be and disarmed when it could be a formula.
std::string csvTextCell(const std::string& text);
