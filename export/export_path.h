#pragma once
// Where the export files go: data directory, EXPORT, the warehouse's name, the file named
// after the period. The warehouse name (host data) and the period name (typed by the user)
// become path components, so each is made one safe component.
#include <string>
#include <string_view>

namespace exporting {

// Control bytes and \ / : * ? " < > | become '_', trailing dots and spaces become '_', an
// empty name or a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an
// extension) gets a leading '_'. The same rule serves the Mazovia and the Windows form.
std::string safeComponent(std::string_view name);

// The period name: characters 1-2 and 4-5 of the period's first day (year and month).
std::string periodName(const char* periodFrom);

inline constexpr std::size_t maxPathLength = 259;

}  // namespace exporting
