// Calendar dates as the store and the commands write them: YYYY-MM-DD.
#pragma once

#include <string>

// True for a YYYY-MM-DD text naming a day of the Gregorian calendar.
bool isCalendarDate(const std::string& text);

// The date `days` days after `date` (a calendar date; `days` may be negative).
std::string datePlusDays(const std::string& date, int days);
