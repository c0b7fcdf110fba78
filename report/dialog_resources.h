#pragma once
// The plug-in's three dialogs in the host's dialog resource form, one static block: its
// length word (1220), then the records of dialogs 20064, 20033 and 20063.
#include <cstddef>
#include <cstdint>

#include "report_options.h"

namespace report {

inline constexpr int32_t reportDialogNumber = 20064;
inline constexpr int32_t orderNumberDialogNumber = 20033;
inline constexpr int32_t settingsDialogNumber = 20063;

// Ids the handlers use.
namespace dialog_id {
inline constexpr int16_t ok = 20481;                // 0x5001, the OK buttons
inline constexpr int16_t cancel = 20482;            // 0x5002, "Anuluj"
inline constexpr int16_t warehouseNumber = 16641;   // 0x4101, report dialog
inline constexpr int16_t warehouseName = 16642;     // 0x4102, report dialog; pair 1 in settings
inline constexpr int16_t periodFrom = 16643;        // 0x4103, report dialog; pair 2 in settings
inline constexpr int16_t periodTo = 16644;          // 0x4104, report dialog; pair 3 in settings
inline constexpr int16_t listButton = 15872;        // 0x3E00, F4
inline constexpr int16_t settingsButton = 16392;    // 0x4008, F11
inline constexpr int16_t warehouseLabel = 15360;    // 0x3C00, report dialog: "F2 Mag. źródłowy"
// Settings dialog, one of each for every settings pair, in the pairs' order.
using PairIds = int16_t[settingsPairCount];
inline constexpr PairIds pairWarehouseName = {16642, 16643, 16644};
inline constexpr PairIds pairCounterpartySymbol = {16645, 16646, 16647};
inline constexpr PairIds pairWarehouseButton = {15360, 15872, 16384};     // F2, F4, F6
inline constexpr PairIds pairCounterpartyButton = {15616, 16128, 16640};  // F3, F5, F7
}  // namespace dialog_id

// The block, as the host's dialog services receive it.
const unsigned char* dialogResources();

}  // namespace report
