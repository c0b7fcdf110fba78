#pragma once
// Where the export files go: data directory, EXPORT, the warehouse's name, the file named
// after the period. The warehouse name (host data) and the period name (typed by the user)
// become path components, so each is made one safe component.
#include <string>
#include <string_view>

namespace exporting {

// Control bytes and \ / : * ? " < > | become '_', trailing dots and spaces become '_', an
// empty name or a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, in
// any case, alone or followed by spaces and/or a dot and anything after it) gets a leading
// '_'. The same rule serves the Mazovia and the Windows form.
std::string safeComponent(std::string_view name);

// The Mazovia component the user is shown for a name: its safe form, with '_' wherever the
// safe form of the converted name (the one on disk) has '_', so that a character the
// Windows code page lacks reads '_' as it is on disk. `converted` is the name as the host
// converted it, character for character.
std::string shownComponent(std::string_view mazovia, std::string_view converted);

// The period name: characters 1-2 and 4-5 of the period's first day (year and month).
std::string periodName(const char* periodFrom);

inline constexpr std::size_t maxPathLength = 259;

// An export file is written under a temporary name in the same directory and moved over the
// final name once it is whole: "~", the final name's first character, random lowercase
// letters or digits, ".tmp", as long as the final name (at least one random character), so
// the path limit holds for both.
inline constexpr std::string_view exportExtension = ".csv";
inline constexpr std::string_view temporaryExtension = ".tmp";
// "~", the final name's first character and the extension; the random letters come between.
inline constexpr std::size_t temporaryFixedLength = 2 + temporaryExtension.size();
constexpr std::size_t temporaryNameLength(std::size_t finalNameLength) {
    return finalNameLength > temporaryFixedLength ? finalNameLength : temporaryFixedLength + 1;
}

}  // namespace exporting
