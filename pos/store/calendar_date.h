// Dates as the store writes them: YYYY-MM-DD texts, which order as their days do.
#pragma once

#include <string>

// True for a YYYY-MM-DD text naming a day of the Gregorian calendar.
bool isCalendarDate(const std::string& text);

// The date `days` days after `date` (a calendar date; `days` may be negative),
// kept within the years 0001 to 9999.
std::string datePlusDays(const std::string& date, int days);
