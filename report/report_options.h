#pragma once
// The report options: 59 bytes, stored whole and nothing else in "ExportWZDorv.dat". The
// first 37 bytes are also the data of the report dialog's four fields, in item order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <ranges>

namespace report {

// The settings pairs: each gives a warehouse its counterparty.
inline constexpr int settingsPairCount = 3;
// The pairs' positions in order, the one way through them: `for (const int pair : settingsPairs)`.
inline constexpr auto settingsPairs = std::views::iota(0, settingsPairCount);

#pragma pack(push, 1)
struct ReportOptions {
    char periodFrom[9];           // host date text, first day of the period
    char periodTo[9];             // host date text, last day
    int16_t sourceWarehouse;
    char sourceWarehouseName[17];  // as the report dialog last showed it
    int32_t runCounterparty;      // the counterparty of sourceWarehouse; 0 = none
    int16_t pairWarehouse[settingsPairCount];  // the settings pairs, in their order
    int32_t pairCounterparty[settingsPairCount];
};
#pragma pack(pop)

static_assert(offsetof(ReportOptions, periodFrom) == 0);
static_assert(offsetof(ReportOptions, periodTo) == 9);
static_assert(offsetof(ReportOptions, sourceWarehouse) == 18);
static_assert(offsetof(ReportOptions, sourceWarehouseName) == 20);
static_assert(offsetof(ReportOptions, runCounterparty) == 37);
static_assert(offsetof(ReportOptions, pairWarehouse) == 41);
static_assert(offsetof(ReportOptions, pairCounterparty) == 47);
static_assert(sizeof(ReportOptions) == 59);

inline constexpr char optionsFileName[] = "ExportWZDorv.dat";

// Removes the options file's temporary files that stopped saves left in the data directory
// (`dataFolder`, Windows code page, ending in '\\'); those of saves under way stay.
void removeLeftoverOptionsFiles(const std::string& dataFolder);

}  // namespace report
