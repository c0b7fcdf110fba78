// The host's date services on its date text "YY.MM.DD" (two-digit year read as 20YY).
#include <cstdio>
#include <cstring>
#include <string>

#include "services.h"
#include "world.h"

namespace sim {

namespace {

struct Date {
    int year, month, day;
};

bool leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int daysIn(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

bool exists(const Date& d) { return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysIn(d.year, d.month); }

std::optional<Date> parse(const char* text) {
    if (!text || strnlen(text, 9) != 8 || text[2] != '.' || text[5] != '.') return std::nullopt;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const Date d{2000 + (text[0] - '0') * 10 + (text[1] - '0'), (text[3] - '0') * 10 + (text[4] - '0'),
                 (text[6] - '0') * 10 + (text[7] - '0')};
    return exists(d) ? std::optional<Date>(d) : std::nullopt;
}

std::string format(const Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", d.year % 100, d.month, d.day);
    return text;
}

// Days since 1 March of year 0 (civil calendar), and back.
int64_t dayNumber(const Date& d) {
    const int64_t y = d.month <= 2 ? d.year - 1 : d.year;
    const int64_t m = d.month <= 2 ? d.month + 9 : d.month - 3;
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + d.day - 1;
}

Date fromDayNumber(int64_t n) {
    int64_t y = (10000 * n + 14780) / 3652425;
    int64_t doy = n - (365 * y + y / 4 - y / 100 + y / 400);
    if (doy < 0) {
        --y;
        doy = n - (365 * y + y / 4 - y / 100 + y / 400);
    }
    const int64_t mi = (100 * doy + 52) / 3060;
    const int month = static_cast<int>(mi < 10 ? mi + 3 : mi - 9);
    const int day = static_cast<int>(doy - (mi * 306 + 5) / 10 + 1);
    return {static_cast<int>(y + (mi >= 10 ? 1 : 0)), month, day};
}

}  // namespace

// 30520: split a date text into the four-digit year, month and day; 0, 0, 0 and a nonzero
// answer for a text that is no date.
int32_t Service<30520>::call(const char* date, int32_t* year, int32_t* month, int32_t* day, int32_t) {
    const auto d = parse(date);
    *year = d ? d->year : 0;
    *month = d ? d->month : 0;
    *day = d ? d->day : 0;
    return d ? 0 : 1;
}

// 30620: compose a date text from a four- or two-digit year; empty for a day that does not exist.
void Service<30620>::call(char* target, int32_t year, int32_t month, int32_t day, int32_t) {
    const Date d{year < 100 ? 2000 + year : year, month, day};
    const std::string text = exists(d) && d.year >= 2000 && d.year <= 2099 ? format(d) : "";
    std::memcpy(target, text.c_str(), text.size() + 1);
}

// 31012: shift a date text by days; a text that is no date stays as it is.
void Service<31012>::call(const char* date, char* shifted, int32_t days) {
    const auto d = parse(date);
    const std::string text = d ? format(fromDayNumber(dayNumber(*d) + days)) : std::string(date ? date : "");
    std::memmove(shifted, text.c_str(), text.size() + 1);
}

}  // namespace sim
