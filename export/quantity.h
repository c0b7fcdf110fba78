#pragma once
// Quantities in the export files: thousandths of the unit, a whole quantity written as its
// whole number ("12"), one with a fraction with the decimals it needs, at most three, '.' as
// the point ("2.5", "0.125", "-1.75").
#include <cstdint>
#include <string>

namespace exporting {

std::string quantityText(int64_t thousandths);

}  // namespace exporting
