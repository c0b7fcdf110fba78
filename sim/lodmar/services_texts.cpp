// Texts, the current date and time, code pages.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "codepage.h"
#include "host_date.h"
#include "services.h"
#include "world.h"

namespace sim {

namespace {

constexpr int32_t mazoviaCode = 1;
constexpr int32_t windowsCode = 3;

}  // namespace

// 30204: today's date as the host's date text, "YY.MM.DD".
void Service<30204>::call(char* buffer) {
    const std::string& today = world().scenario.host.today;
    if (!today.empty()) {
        std::snprintf(buffer, 9, "%s", today.c_str());
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(buffer, 9, "%s", HostDate{now.wYear, now.wMonth, now.wDay}.text().c_str());
}

// 30308: the current time, "HH:MM:SS"; the host takes only 0 as its second argument.
void Service<30308>::call(char* buffer, int32_t zero) {
    if (zero != 0) fault("the time asked for with " + std::to_string(zero) + " where the host takes 0", "time text");
    const std::string& time = world().scenario.host.time;
    if (!time.empty()) {
        std::snprintf(buffer, 9, "%s", time.c_str());
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(buffer, 9, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
}

// 52158: convert a text between code pages; this host converts Mazovia (1) to Windows (3).
// Target and source may be the same buffer.
void Service<52158>::call(char* target, const char* source, int32_t fromCode, int32_t toCode) {
    const std::string text = source;
    if (fromCode != mazoviaCode || toCode != windowsCode) {
        world().transcript.write({{"event", "fault"},
                                  {"what", "52158 asked for codes " + std::to_string(fromCode) +
                                               " -> " + std::to_string(toCode)},
                                  {"when", "convert"}});
        std::memmove(target, text.c_str(), text.size() + 1);
        return;
    }
    const std::string converted = mazoviaToWindows1250(text);
    std::memcpy(target, converted.c_str(), converted.size() + 1);
}

// 52161: copy at most `most` characters, then a terminator.
void Service<52161>::call(char* target, const char* source, int32_t most) {
    int32_t n = 0;
    while (n < most && source[n] != '\0') {
        target[n] = source[n];
        ++n;
    }
    target[n] = '\0';
}

// 52431: compare two texts byte by byte, at most `bound` bytes; 0 when equal.
int32_t Service<52431>::call(const char* a, const char* b, int32_t bound) {
    for (int32_t i = 0; i < bound; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

}  // namespace sim
