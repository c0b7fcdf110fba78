#include "export_path.h"

#include <cctype>

namespace exporting {

namespace {

// Windows takes a reserved name as the device also when spaces, a dot, or both follow it,
// whatever comes after the dot ("con  ", "CON .x", "Nul.a.b").
bool isDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper;
    for (char c : stem) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device) return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

std::string safeComponent(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    // Looked at before the trailing dots and spaces are replaced: "con  " is the device.
    const bool device = isDeviceName(safe);
    for (std::size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i)
        safe[i - 1] = '_';
    if (safe.empty() || device) safe.insert(safe.begin(), '_');
    return safe;
}

std::string shownComponent(std::string_view mazovia, std::string_view converted) {
    std::string shown = safeComponent(mazovia);
    const std::string onDisk = safeComponent(converted);
    if (shown.size() == onDisk.size())
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (onDisk[i] == '_') shown[i] = '_';
    return shown;
}

std::string periodName(const char* periodFrom) {
    std::size_t end = 0;  // the date text as far as its terminator, within its first 5 bytes
    while (end < 5 && periodFrom[end] != '\0') ++end;
    std::string name;
    for (std::size_t i : {0u, 1u, 3u, 4u})
        if (i < end) name += periodFrom[i];
    return name;
}

}  // namespace exporting
