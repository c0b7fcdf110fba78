#include "summary_index.h"

#include <cmath>

namespace exporting {

int32_t SummaryIndex::find(std::string_view articleIndex, double unitPrice) const {
    if (std::isnan(unitPrice)) return -1;  // a NaN price equals no line's
    auto lines = byIndex_.find(std::string(articleIndex));
    if (lines == byIndex_.end()) return -1;
    // Candidates in a range wider than the tolerance; the exact test decides.
    const double margin = 0.00002;
    int32_t first = -1;
    for (auto it = lines->second.lower_bound(unitPrice - margin);
         it != lines->second.end() && !(it->first > unitPrice + margin); ++it)
        if (samePrice(unitPrice, it->first) && (first < 0 || it->second < first)) first = it->second;
    return first;
}

void SummaryIndex::add(std::string_view articleIndex, double unitPrice, int32_t position) {
    if (std::isnan(unitPrice)) return;  // can take no further row
    byIndex_[std::string(articleIndex)].emplace(unitPrice, position);
}

}  // namespace exporting
