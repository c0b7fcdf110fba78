#pragma once
// The code pages the plug-in converts between with host function 52158, by the host's codes.
#include <cstdint>

namespace host {

inline constexpr int32_t mazoviaCodePage = 1;  // the host's own texts
inline constexpr int32_t windowsCodePage = 3;  // Windows-1250: the system, the log and the export files

}  // namespace host
