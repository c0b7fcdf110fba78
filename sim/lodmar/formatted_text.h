#pragma once
// A printf-style text as the host's variadic services get it (messages, settings), whole.
#include <cstdarg>
#include <cstdio>
#include <string>

namespace sim {

inline std::string formattedText(const char* format, va_list args) {
    if (!format) return {};
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace sim
