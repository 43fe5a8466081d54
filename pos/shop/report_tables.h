// The owner's report of the journal's sales for a range of days: sales,
// gross, taxable amount and VAT per day (days with sales) and per cashier,
// the products by amount (highest first), and a bar chart of gross per day
// (every day of a range up to two months, so quiet days show as gaps).
#pragma once

#include "store/records.h"
#include "store/sales_sums.h"

#include <cstdio>
#include <string>
#include <vector>

// `from` and `to` are YYYY-MM-DD, both included; bars are block characters
// when `utf8`, '#' otherwise.
void printReport(FILE* out, const SalesSums& sums, const std::string& from, const std::string& to, bool utf8);
// The same, summing `sales` here.
void printReport(FILE* out, const std::vector<JournalSale>& sales, const std::string& from, const std::string& to,
                 bool utf8);

// The bar of `value` against the largest value, 40 columns long at most.
std::string reportBar(ReportSum value, ReportSum largest, bool utf8);

// "%.2f" of centavos that may pass what 64 bits hold.
std::string formatReportSum(ReportSum centavos);
