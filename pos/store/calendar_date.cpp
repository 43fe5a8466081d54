/*
 * Checks and shifts YYYY-MM-DD dates. isCalendarDate checks the shape and that the day fits the
 * month, leap years included. datePlusDays turns a date into days since 1970-01-01, adds to that
 * count and turns the result back into a date, clamping it to years 1 to 9999.
 */
#include "store/calendar_date.h"

#include <cstdio>

namespace {

// The caller has already made sure the text is long enough. For example, "2024" gives 2024.
bool digitsAt(const std::string& text, size_t at, size_t count, int& value)
{
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date (the well-known
// days-from-civil reckoning over 400-year eras), and back.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls last. For 2024-03-01: era 5, yoe 24, doy
    // 0, doe 8766, giving 730485 + 8766 - 719468 = 19783.
    y -= m <= 2;
    // Floor division, so negative years fall into the era below.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 to 9 are March to December, and 10 and 11 are January and February of the next year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

} // namespace

bool isCalendarDate(const std::string& text)
{
    int year = 0, month = 0, day = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digitsAt(text, 0, 4, year) ||
        !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day))
        return false;
    // 1900 is not a leap year, while 2000 and 2024 are.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0000 is rejected.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= lengths[month - 1];
}

std::string datePlusDays(const std::string& date, int days)
{
    int year = 0, month = 0, day = 0;
    // The results are not checked: the date must already be a valid calendar date.
    digitsAt(date, 0, 4, year);
    digitsAt(date, 5, 2, month);
    digitsAt(date, 8, 2, day);
    long long y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + days, y, m, d);
    // Results outside the four-digit years are clamped to the first or last day.
    if (y < 1)
        return "0001-01-01";
    if (y > 9999)
        return "9999-12-31";
    char text[16];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
    return text;
}
