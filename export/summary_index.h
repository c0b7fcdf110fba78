#pragma once
// Finds the summary line that takes a row: the first line of the same article whose unit
// price lies within the price tolerance of the row's, without scanning every line. The article is the
// index text, and for a row without a stock record also its article number.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace exporting {

class SummaryIndex {
public:
    // The position of the first line that takes a row of this article and price, or -1.
    int32_t find(std::string_view articleIndex, int16_t unindexedArticle, double unitPrice) const;
    void add(std::string_view articleIndex, int16_t unindexedArticle, double unitPrice, int32_t position);

private:
    // Per article, the lines by price. Lines of one article are at least the tolerance
    // apart (a new line is made only when none is within it), so few are near any price.
    std::unordered_map<std::string, std::multimap<double, int32_t>> byArticle_;
};

// Unit prices (ten-thousandths of the currency unit) that differ by less than this are one
// price in the summary.
inline constexpr double priceTolerance = 0.00001;

// Whether a row's price falls to a line's: the difference lies strictly within the tolerance.
inline bool samePrice(double rowPrice, double linePrice) {
    const double d = rowPrice - linePrice;
    return d > -priceTolerance && d < priceTolerance;
}

}  // namespace exporting
