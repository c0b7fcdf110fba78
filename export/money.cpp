#include "money.h"

#include <cmath>
#include <cstdio>

namespace exporting {

std::string moneyText(double tenThousandths) {
    if (std::isnan(tenThousandths)) return "nan";
    if (std::isinf(tenThousandths)) return tenThousandths > 0 ? "inf" : "-inf";
    char text[400];
    if (std::fabs(tenThousandths) < 9223372036854775808.0) {  // 2^63: the whole part fits
        // Whole hundredths from the whole ten-thousandths, in integers: the fraction below
        // one ten-thousandth never carries the rest across a half, so halves go away from
        // zero exactly.
        const auto whole = static_cast<long long>(std::trunc(tenThousandths));
        const long long rest = whole % 100;
        const long long h = whole / 100 + (rest >= 50 ? 1 : rest <= -50 ? -1 : 0);
        if (h == 0) return "0.00";
        const long long magnitude = h < 0 ? -h : h;
        std::snprintf(text, sizeof text, "%s%lld.%02lld", h < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    } else {
        // Beyond 2^63 every double is whole already.
        std::snprintf(text, sizeof text, "%.2f", std::round(tenThousandths / 100.0) / 100.0);
    }
    return text;
}

}  // namespace exporting
