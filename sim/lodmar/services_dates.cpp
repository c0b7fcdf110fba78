// The host's date services on its date text "YY.MM.DD" (two-digit year read as 20YY).
#include <cstdio>
#include <cstring>
#include <string>

#include "host_date.h"
#include "services.h"
#include "world.h"

namespace sim {

// 30520: split a date text into the four-digit year, month and day; 0, 0, 0 and a nonzero
// answer for a text that is no date.
int32_t Service<30520>::call(const char* date, int32_t* year, int32_t* month, int32_t* day, int32_t) {
    const auto d = HostDate::fromText(date);
    *year = d ? d->year : 0;
    *month = d ? d->month : 0;
    *day = d ? d->day : 0;
    return d ? 0 : 1;
}

// 30620: compose a date text from a four- or two-digit year; empty for a day that does not exist.
void Service<30620>::call(char* target, int32_t year, int32_t month, int32_t day, int32_t) {
    const HostDate d{year < 100 ? 2000 + year : year, month, day};
    const std::string text = d.exists() && d.canBeText() ? d.text() : "";
    std::memcpy(target, text.c_str(), text.size() + 1);
}

// 31012: shift a date text by days; a text that is no date stays as it is.
void Service<31012>::call(const char* date, char* shifted, int32_t days) {
    const auto d = HostDate::fromText(date);
    const std::string text = d ? HostDate::fromDayNumber(d->dayNumber() + days).text() : std::string(date ? date : "");
    std::memmove(shifted, text.c_str(), text.size() + 1);
}

}  // namespace sim
