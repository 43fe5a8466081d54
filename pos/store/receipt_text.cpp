/*
 * Builds a recorded sale's receipt text and its file name: a fixed header, the receipt number,
 * date and cashier, one line per item, then taxable, VAT, total, cash and change, each amount
 * written by formatAmount after the currency sign. dateText spells out the sale's ISO time by hand
 * rather than through the locale, so the same sale always gives the same bytes.
 */
#include "store/store.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* const RULE_EQUALS = "============================================================\n";
const char* const RULE_HYPHENS = "------------------------------------------------------------\n";

// "December 06, 2026 - 02:16 PM" from the sale's local time
// "2026-12-06T14:16:09+08:00": what strftime's "%B %d, %Y - %I:%M %p" gives
// in the C locale, and the same text whenever the receipt is written.
std::string dateText(const std::string& time)
{
    static const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Shorter than 16 characters cannot hold the minutes at 14-15, so the time is shown as stored;
    // so is a month or hour out of range, which would otherwise index MONTHS wrongly.
    if (time.size() < 16)
        return time;
    const int month = std::atoi(time.substr(5, 2).c_str());
    const int hour = std::atoi(time.substr(11, 2).c_str());
    if (month < 1 || month > 12 || hour < 0 || hour > 23)
        return time;
    char text[64];
    // Day and year are copied as written; hour 0 shows as 12 AM and hour 14 as 02 PM, so
    // "2026-12-06T14:16" gives "December 06, 2026 - 02:16 PM".
    std::snprintf(text, sizeof text, "%s %s, %s - %02d:%s %s", MONTHS[month - 1], time.substr(8, 2).c_str(),
                  time.substr(0, 4).c_str(), hour % 12 == 0 ? 12 : hour % 12, time.substr(14, 2).c_str(),
                  hour < 12 ? "AM" : "PM");
    return text;
}

} // namespace

std::string receiptFileName(int number)
{
    char name[32];
    // Zero padded to at least four digits: 7 gives receipt0007.txt, while 12345 gives
    // receipt12345.txt.
    std::snprintf(name, sizeof name, "receipt%04d.txt", number);
    return name;
}

std::string receiptText(const JournalSale& sale)
{
    const std::string peso = "\xE2\x82\xB1";
    char line[160];
    std::string text = "                  TEAM ORVA STORE\n"
                       "            QV Main Pharmacy, Philippines\n"
                       "                 Tel: (63) 0955-3030\n";
    text += RULE_EQUALS;
    std::snprintf(line, sizeof line, "RECEIPT #: %04d\n", sale.receipt);
    text += line;
    text += "DATE: " + dateText(sale.time) + "\n";
    text += "CASHIER: " + sale.cashier + "\n";
    text += RULE_HYPHENS;
    for (const JournalItem& item : sale.items) {
        // The name is left-aligned in 20 columns and the quantity takes two; a name longer than 20
        // characters is not cut but pushes the rest of the line right.
        std::snprintf(line, sizeof line, "%-20s %2dx ", item.name.c_str(), item.quantity);
        text += line + peso + formatAmount(item.amount) + "\n";
    }
    text += RULE_HYPHENS;
    text += "TAXABLE               " + peso + formatAmount(sale.taxable) + "\n";
    text += "VAT 12%               " + peso + formatAmount(sale.vat) + "\n";
    text += "TOTAL                 " + peso + formatAmount(sale.total) + "\n";
    text += RULE_HYPHENS;
    text += "CASH                  " + peso + formatAmount(sale.cash) + "\n";
    text += "CHANGE                " + peso + formatAmount(sale.change) + "\n";
    text += RULE_HYPHENS;
    text += "Paid with CASH\n\n";
    text += "         Salamat!! balik-balik lang\n";
    text += RULE_EQUALS;
    return text;
}
