// Dates as the store writes them: YYYY-MM-DD texts, which order as their days do.
#pragma once

#include <string>

// True for a YYYY-MM-DD text naming a day of the Gregorian calendar.
bool isCalendarDate(const std::string& text);
