#pragma once
// The host's date: its text is "YY.MM.DD", the two-digit year read as 20YY. One type for the
// scenario's dates, the date services and the comparison.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct HostDate {
    int year = 0, month = 0, day = 0;  // four-digit year

    // A text "YY.MM.DD" of a day that exists; nothing else.
    static std::optional<HostDate> fromText(const char* text);
    // "YYYY-MM-DD" as a scenario writes it, digits in their places; the day need not exist
    // (exists) nor the year lie where the host's text can hold it (canBeText).
    static std::optional<HostDate> fromIso(const std::string& iso);
    // Days since 1 March of year 0 (civil calendar), and back.
    static HostDate fromDayNumber(int64_t n);
    int64_t dayNumber() const;

    bool exists() const;
    bool canBeText() const { return year >= 2000 && year <= 2099; }
    std::string text() const;  // "YY.MM.DD"

    friend auto operator<=>(const HostDate&, const HostDate&) = default;
};

}  // namespace sim
