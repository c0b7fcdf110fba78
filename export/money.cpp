#include "money.h"

#include <cmath>
#include <cstdio>

namespace exporting {

std::string moneyText(double tenThousandths) {
    if (std::isnan(tenThousandths)) return "nan";
    if (std::isinf(tenThousandths)) return tenThousandths > 0 ? "inf" : "-inf";
    const double hundredths = std::round(tenThousandths / 100.0);  // halves away from zero
    char text[400];
    if (std::fabs(hundredths) < 9.0e15) {
        const auto h = static_cast<long long>(hundredths);
        if (h == 0) return "0.00";
        const long long whole = (h < 0 ? -h : h) / 100, cents = (h < 0 ? -h : h) % 100;
        std::snprintf(text, sizeof text, "%s%lld.%02lld", h < 0 ? "-" : "", whole, cents);
    } else {
        // Beyond exact whole hundredths every double is whole already.
        std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
    }
    return text;
}

}  // namespace exporting
