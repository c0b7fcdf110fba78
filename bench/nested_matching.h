#pragma once
// The matching as plain loops, the benchmark's measure of what the shipped indexes save and
// the tests' oracle of the shipped matching: for each link in order every row compared by its
// keys, and each match summed into the first summary line, searched line by line, of its
// article within the price tolerance, else a new line.
#include <cstdint>
#include <vector>

#include "export/summary_index.h"
#include "report/work_lists.h"

namespace nested {

struct Matching {
    std::vector<report::MatchedLine> matched;
    std::vector<report::SummaryLine> summary;
};

inline Matching match(const report::WorkLists& lists) {
    Matching n;
    for (int32_t link = 0; link < lists.links.count(); ++link) {
        for (int32_t i = 0; i < lists.rows.count(); ++i) {
            const report::ExportRow& row = lists.rows[i];
            if (row.wzKey != lists.links[link].wzKey || row.wzKey2 != lists.links[link].wzKey2) continue;
            n.matched.push_back({i, link});
            auto line = n.summary.begin();
            while (line != n.summary.end() &&
                   !(report::sameArticle(*line, row) && exporting::samePrice(row.unitPrice, line->unitPrice)))
                ++line;
            if (line == n.summary.end()) {
                n.summary.push_back(report::summaryLineOf(row));
            } else {
                line->quantity += row.quantity;
                line->netValue += row.netValue;
            }
        }
    }
    return n;
}

}  // namespace nested
