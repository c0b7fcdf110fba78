#pragma once
// The WZ scan of a report run: from the run's tables and options into its work lists.
#include <cstdint>

#include "report/message_log.h"
#include "report/report_options.h"
#include "report/report_tables.h"
#include "report/work_lists.h"
#include "scan_result.h"

namespace exporting {

// One row per issued line from the source warehouse of the run's counterparty's documents
// that a kept link names; other documents' lines are not read. Out of memory, with every list
// released, when the host had no memory for a row.
ScanResult collectWzRows(const report::ReportTables& tables, const report::ReportOptions& options,
                         report::WorkLists& lists, const report::MessageLog& log);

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
bool findMatchableDocuments(const report::ReportTables& tables, const report::ReportOptions& options,
                            MatchableDocuments& found);

}  // namespace exporting
