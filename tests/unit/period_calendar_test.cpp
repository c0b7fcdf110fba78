// The report period against a calendar of the test's own: every day the report dialog's
// "Okres Od" field can be given, typed into the dialog, sets the period to its month, and
// every text that is no day leaves the period as it was; the plug-in's own check of the day the
// host's split gives holds for every day of every year it takes (0 to 9999), the century years
// among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "report/report_object.h"
#include "support/context.h"
#include "unit_host.h"

namespace {

using report::CExportWZDorv;
using report::PeriodSet;
using unit::PluginInHost;
using unit::SlotOverride;

// The civil calendar by day numbers counted in eras of 400 years (the days-from-civil
// arithmetic, which has no leap-year rule of its own to share a fault with): a date is a day
// when its number leads back to it.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int64_t year;
    int64_t month, day;
};

Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool isDay(int64_t year, int64_t month, int64_t day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    const Civil back = civilFromDays(daysFromCivil(year, month, day));
    return back.year == year && back.month == month && back.day == day;
}

int64_t lastDayOf(int64_t year, int64_t month) {
    int64_t day = 31;
    while (!isDay(year, month, day)) --day;
    return day;
}

std::string twoDigits(int64_t n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// The calendar itself, walked day by day from 1 January of year 0 to 31 December 9999: each
// day number gives the day after the last one's, months of 28 to 31 days, 146097 days in every
// 400 years, and the leap days the calendar is known for.
TEST(TestCalendar, WalksEveryDayFromYearZeroTo9999) {
    const int64_t first = daysFromCivil(0, 1, 1), last = daysFromCivil(9999, 12, 31);
    ASSERT_EQ(last - first + 1, 25 * 146097);
    Civil previous = civilFromDays(first);
    ASSERT_TRUE(previous.year == 0 && previous.month == 1 && previous.day == 1);
    for (int64_t n = first + 1; n <= last; ++n) {
        const Civil day = civilFromDays(n);
        const bool nextInMonth = day.year == previous.year && day.month == previous.month && day.day == previous.day + 1;
        const bool nextMonth = day.day == 1 && previous.day >= 28 &&
                               ((day.year == previous.year && day.month == previous.month + 1) ||
                                (day.year == previous.year + 1 && day.month == 1 && previous.month == 12));
        ASSERT_TRUE(nextInMonth || nextMonth) << day.year << "-" << day.month << "-" << day.day;
        ASSERT_EQ(daysFromCivil(day.year, day.month, day.day), n);
        previous = day;
    }
    for (int64_t year : {0, 400, 1600, 2000, 2004, 2016, 2024, 2096, 2400, 9996})
        EXPECT_TRUE(isDay(year, 2, 29)) << year;
    for (int64_t year : {100, 1700, 1800, 1900, 2015, 2100, 2200, 2300, 9999})
        EXPECT_FALSE(isDay(year, 2, 29)) << year;
}

// The report object of the dialog under way, and the period as each refresh of it found it.
const CExportWZDorv* dialogOwner = nullptr;
std::vector<std::string> periodsShown;
void* hostDialogCommand = nullptr;

void HOST_SERVICE_CALL recordingDialogCommand(int32_t a, int32_t b, int32_t c) {
    if (dialogOwner && a == 0 && b == 0x8000 && c == 1)
        periodsShown.push_back(std::string(dialogOwner->options.periodFrom) + "-" + dialogOwner->options.periodTo);
    reinterpret_cast<void(HOST_SERVICE_CALL*)(int32_t, int32_t, int32_t)>(hostDialogCommand)(a, b, c);
}

class PeriodCalendar : public PluginInHost {};

// Every text YY.MM.DD of the field's 8 characters (the host's date text, whose year the host
// reads as 20YY: 2000 to 2099), the months 00 and 13 and the days 00 to 32 among them, typed
// into "Okres Od" and confirmed in one report dialog: the host splits, composes and shifts
// them, the plug-in checks the day; both refreshes after each show the period the calendar
// gives.
TEST_F(PeriodCalendar, EveryDayTypedInTheDialogGivesItsMonthAndNoOtherTextChangesThePeriod) {
    load(R"({"host": {"today": "2016-05-17"}, "warehouses": [{"number": 1, "name": "M"}]})");
    std::vector<std::string> typed, expected;
    std::string period = "16.05.01-16.05.31";  // the current month, as the dialog opens
    // The month changes from each text to the next, so that a text taken for a day or left out
    // wrongly shows in the period; only where no day comes between (days 00 and 32) may a text
    // find its own month set already: 16.05.00 after the opening, 99.12.32 after 99.12.31 (the
    // plug-in's check of those is the next test's).
    for (int64_t day = 0; day <= 32; ++day)
        for (int64_t yy = 0; yy <= 99; ++yy)
            for (int64_t month = 0; month <= 13; ++month) {
                const std::string text = twoDigits(yy) + "." + twoDigits(month) + "." + twoDigits(day);
                typed.push_back("type:0x4103:" + text);
                if (isDay(2000 + yy, month, day))
                    period = twoDigits(yy) + "." + twoDigits(month) + ".01-" + twoDigits(yy) + "." + twoDigits(month) +
                             "." + twoDigits(lastDayOf(2000 + yy, month));
                expected.push_back(period);
            }
    typed.push_back("Esc");
    keys(typed);
    CExportWZDorv report(1);
    ASSERT_EQ(report.openTables(), report::TablesOpened::all);
    periodsShown.clear();
    SlotOverride command(host::Slot::dialogCommand, &recordingDialogCommand);
    hostDialogCommand = command.original();
    dialogOwner = &report;
    const report::DialogChoice choice = report.runReportDialog();
    dialogOwner = nullptr;
    EXPECT_EQ(choice, report::DialogChoice::cancelled);
    EXPECT_EQ(live("keysLeft"), 0);
    ASSERT_EQ(periodsShown.size(), 1 + 2 * expected.size()) << "the opening's refresh, and two for each date";
    int differing = 0;
    for (std::size_t i = 0; i < expected.size() && differing < 20; ++i) {
        for (std::size_t shown : {1 + 2 * i, 2 + 2 * i}) {
            if (periodsShown[shown] == expected[i]) continue;
            ++differing;
            ADD_FAILURE() << typed[i] << ": the dialog shows " << periodsShown[shown] << ", the calendar gives "
                          << expected[i];
            break;
        }
    }
}

// A host whose split gives the year, month and day a text names, whatever they are: the
// text "YYYY.MM.DD".
int32_t HOST_SERVICE_CALL splitAnyYear(const char* text, int32_t* year, int32_t* month, int32_t* day, int32_t) {
    return std::sscanf(text, "%d.%d.%d", year, month, day) == 3 ? 0 : 1;
}

// The plug-in takes the split's year from 0 to 9999: every day of each of those years (the
// months 0 and 13, days 0 to 32 of every month) is a month for it exactly when it is a day of
// the calendar. An eighth of the years, 1250 in a row, in each process of its own (CTest runs
// them side by side).
class PlugInDayCheck : public PluginInHost, public ::testing::WithParamInterface<int> {};

TEST_P(PlugInDayCheck, TakesEveryDayOfEveryYearAndNoOther) {
    load(R"({"host": {"today": "2016-05-17"}})");
    CExportWZDorv report(1);
    ASSERT_EQ(report.setPeriodFromDate(nullptr), PeriodSet::month);
    SlotOverride split(host::Slot::splitDate, &splitAnyYear);
    constexpr int years = 1250;
    int differing = 0, days = 0;
    for (int year = GetParam() * years; year < (GetParam() + 1) * years && differing < 20; ++year) {
        for (int month = 0; month <= 13; ++month)
            for (int day = 0; day <= 32; ++day) {
                char text[32];
                std::snprintf(text, sizeof text, "%04d.%02d.%02d", year, month, day);
                const bool isADay = isDay(year, month, day);
                days += isADay;
                const PeriodSet set = report.setPeriodFromDate(text);
                if ((set == PeriodSet::month) == isADay) continue;
                ++differing;
                ADD_FAILURE() << text << (isADay ? " is a day, not taken" : " is no day, taken as one");
            }
    }
    EXPECT_GT(days, 365 * years);
}

INSTANTIATE_TEST_SUITE_P(Years, PlugInDayCheck, ::testing::Range(0, 8),
                         [](const auto& row) { return "From" + std::to_string(row.param * 1250); });

// Years beyond the plug-in's range are no date whatever the day.
TEST_F(PeriodCalendar, YearsBeyondTheRangeAreNoDate) {
    load(R"({"host": {"today": "2016-05-17"}})");
    CExportWZDorv report(1);
    SlotOverride split(host::Slot::splitDate, &splitAnyYear);
    for (const char* text : {"-1.01.01", "-400.02.29", "10000.01.01", "12000.02.29"}) {
        CONTEXT(text);
        EXPECT_EQ(report.setPeriodFromDate(text), PeriodSet::notADate);
    }
}

}  // namespace
