/*
 * Parses, checks and prints dates, and turns them into a day count and back. Both parsers check
 * length and separators before they read digits at fixed places. The day count starts its year in
 * March, so that the leap day comes last.
 */
#include "host_date.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {

bool leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int daysIn(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

bool digits(const char* text, std::initializer_list<int> at) {
    for (int i : at)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int number(const char* two) { return (two[0] - '0') * 10 + (two[1] - '0'); }

}  // namespace

// The month is checked first because daysIn uses it as an index.
bool HostDate::exists() const { return month >= 1 && month <= 12 && day >= 1 && day <= daysIn(year, month); }

std::optional<HostDate> HostDate::fromText(const char* text) {
    if (!text || strnlen(text, 9) != 8 || text[2] != '.' || text[5] != '.' || !digits(text, {0, 1, 3, 4, 6, 7}))
        return std::nullopt;
    const HostDate d{2000 + number(text), number(text + 3), number(text + 6)};
    return d.exists() ? std::optional<HostDate>(d) : std::nullopt;
}

std::optional<HostDate> HostDate::fromIso(const std::string& iso) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-' || !digits(iso.c_str(), {0, 1, 2, 3, 5, 6, 8, 9}))
        return std::nullopt;
    return HostDate{number(iso.c_str()) * 100 + number(iso.c_str() + 2), number(iso.c_str() + 5),
                    number(iso.c_str() + 8)};
}

std::string HostDate::text() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", year % 100, month, day);
    return text;
}

int64_t HostDate::dayNumber() const {
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t m = month <= 2 ? month + 9 : month - 3;
    // (153 * m + 2) / 5 is the days before month m, counted from March: 0, 31, 61. 1 March 2000
    // gives 730485.
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + day - 1;
}

HostDate HostDate::fromDayNumber(int64_t n) {
    int64_t y = (10000 * n + 14780) / 3652425;
    int64_t doy = n - (365 * y + y / 4 - y / 100 + y / 400);
    // The estimated year can be one too high: 730484 first gives 2000 and day -1, then 1999 and
    // day 365, which is 29 February 2000.
    if (doy < 0) {
        --y;
        doy = n - (365 * y + y / 4 - y / 100 + y / 400);
    }
    const int64_t mi = (100 * doy + 52) / 3060;
    const int month = static_cast<int>(mi < 10 ? mi + 3 : mi - 9);
    const int day = static_cast<int>(doy - (mi * 306 + 5) / 10 + 1);
    return {static_cast<int>(y + (mi >= 10 ? 1 : 0)), month, day};
}

}  // namespace sim
