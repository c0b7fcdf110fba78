/*
 * Writes a count of thousandths as decimal text in integer arithmetic alone, so no rounding
 * enters.
 */
#include "quantity.h"

#include <cstdio>

namespace exporting {

std::string quantityText(int64_t thousandths) {
    // Unsigned magnitude: the most negative quantity has no positive counterpart.
    const uint64_t magnitude = thousandths < 0 ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    // Kept apart from the whole part, which is 0 for -500 and would lose the minus of "-0.5".
    const char* sign = thousandths < 0 ? "-" : "";
    const auto whole = static_cast<unsigned long long>(magnitude / 1000);
    unsigned fraction = static_cast<unsigned>(magnitude % 1000);
    char text[32];
    if (fraction == 0) {
        std::snprintf(text, sizeof text, "%s%llu", sign, whole);
        return text;
    }
    int digits = 3;
    // Ends because fraction is not 0 here; 1050 leaves 50, cut to 5 with digits 2, and the zero
    // padding gives "1.05".
    for (; fraction % 10 == 0; fraction /= 10) --digits;
    std::snprintf(text, sizeof text, "%s%llu.%0*u", sign, whole, digits, fraction);
    return text;
}

}  // namespace exporting
