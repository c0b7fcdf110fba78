#pragma once
// The host's code pages: Mazovia (the host's texts), Windows-1250 (files), UTF-8 (scenarios
// and the transcript).
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Every byte decodes; bytes below 0x80 are ASCII, control bytes included.
std::string mazoviaToUtf8(std::string_view mazovia);
// Nothing when the text holds a character Mazovia has no byte for, or is not valid UTF-8.
std::optional<std::string> utf8ToMazovia(std::string_view utf8);
// What host function 52158 does for codes 1 -> 3: ASCII stays, a character both pages
// have keeps its meaning, the rest becomes '?'.
std::string mazoviaToWindows1250(std::string_view mazovia);
std::string windows1250ToUtf8(std::string_view text);

}  // namespace sim
