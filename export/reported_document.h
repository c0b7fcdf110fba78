#pragma once
// The WZ document a run reports for checking wherever it meets it (the WZ scan whoever its
// counterparty, the invoice scan in a WZ-link line); the run goes on.
#include <string_view>

namespace exporting {

// The message names the number with a question mark.
inline constexpr char reportedWzMessage[] = "WZ/1277/16?";
inline constexpr std::string_view reportedWzNumber(reportedWzMessage, sizeof reportedWzMessage - 2);
static_assert(reportedWzNumber == "WZ/1277/16");

}  // namespace exporting
