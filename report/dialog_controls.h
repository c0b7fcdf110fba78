#pragma once
// What both dialog handlers do with the running dialog's controls.
#include <cstring>
#include <string>
#include <string_view>

#include "host/fixed_text.h"
#include "host/host.h"
#include "host/tables.h"

namespace report {

inline constexpr int32_t warehouseListNumber = 680;
inline constexpr int32_t adjustAfterList = 8;   // 51544 mode on opening and after a list
inline constexpr int32_t answerListShown = 4098;
inline constexpr int16_t eventOpen = -2, eventChosen = 1, eventField = 0;
inline constexpr char unsetText[] = "--------";

// The control's data in the running dialog (52033), or null when the dialog has none.
template <class T>
T* controlData(int16_t id) {
    return static_cast<T*>(host::controlData(id));
}

// Asks the host to redraw the running dialog (52034).
inline void refreshDialog() { host::dialogCommand(0, 0x8000, 1); }

// Fills a text field of 16 characters of the running dialog: the text as it is, cut at 16
// characters.
inline void fillField(int16_t id, std::string_view text) {
    char* field = controlData<char>(id);
    if (!field) return;
    host::FixedText<16> shown;
    shown.assign(std::string(text).c_str());
    std::memcpy(field, shown.c_str(), shown.length() + 1);
}

// Fills a text field of 16 characters: the text, or "--------" when it is empty.
inline void fillFieldOrUnset(int16_t id, std::string_view text) { fillField(id, text.empty() ? unsetText : text); }

}  // namespace report
