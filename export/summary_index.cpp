#include "summary_index.h"

#include <cmath>

namespace exporting {

namespace {

// The index text alone for an indexed row; a row without a stock record adds its article
// number after a zero byte, which no index text holds.
std::string articleKey(std::string_view articleIndex, int16_t unindexedArticle) {
    std::string key(articleIndex);
    if (unindexedArticle != 0) {
        key += '\0';
        key += std::to_string(unindexedArticle);
    }
    return key;
}

}  // namespace

int32_t SummaryIndex::find(std::string_view articleIndex, int16_t unindexedArticle, double unitPrice) const {
    if (std::isnan(unitPrice)) return -1;  // a NaN price equals no line's
    auto lines = byArticle_.find(articleKey(articleIndex, unindexedArticle));
    if (lines == byArticle_.end()) return -1;
    // Candidates in a range wider than the tolerance, so that no rounding of the bounds loses
    // one; the exact test decides.
    const double margin = 2 * priceTolerance;
    int32_t first = -1;
    for (auto it = lines->second.lower_bound(unitPrice - margin);
         it != lines->second.end() && !(it->first > unitPrice + margin); ++it)
        if (samePrice(unitPrice, it->first) && (first < 0 || it->second < first)) first = it->second;
    return first;
}

void SummaryIndex::add(std::string_view articleIndex, int16_t unindexedArticle, double unitPrice, int32_t position) {
    if (std::isnan(unitPrice)) return;  // can take no further row
    byArticle_[articleKey(articleIndex, unindexedArticle)].emplace(unitPrice, position);
}

}  // namespace exporting
