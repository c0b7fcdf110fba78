#pragma once
// The WZ scan of a report run, on the report object's tables, options and work lists.
#include <cstdint>

#include "report/report_object.h"

namespace exporting {

// One row per issued line from the source warehouse of the run's counterparty's documents
// that a kept link names; other documents' lines are not read. 1, with every list released,
// when the host had no memory for a row.
int collectWzRows(report::CExportWZDorv& report);

// The run's counterparty's documents with a line to export, found without the host's memory
// while they are few: the only documents a link can match.
class MatchableDocuments {
public:
    static constexpr int32_t room = 32;
    bool contains(int32_t wzKey, int32_t wzKey2) const;
    // False when the room is full.
    bool add(int32_t wzKey, int32_t wzKey2);

private:
    struct Keys {
        int32_t wzKey, wzKey2;
    };
    Keys keys_[room] = {};
    int32_t count_ = 0;
};

// The WZ scan without rows: false when more documents than MatchableDocuments::room have a
// line to export.
bool findMatchableDocuments(report::CExportWZDorv& report, MatchableDocuments& found);

}  // namespace exporting
