#pragma once
// The six host tables a report run reads, each by name: the descriptor that 52256 answers and
// the current record it carries (at offset 8). Every read of a host record by the run goes
// through these records: a browse step or a look-up of the host places the record there.
#include "host/table_descriptor.h"
#include "host/tables.h"

namespace report {

struct ReportTables {
    host::TableDescriptor* tsprTable = nullptr;  // 44, document headers
    host::tspr::Record tsprRec;
    host::TableDescriptor* tsprDokTable = nullptr;  // 45, document lines
    host::tsprDok::Record tsprDokRec;
    host::TableDescriptor* ofakTable = nullptr;  // 201, lines of invoices
    host::ofak::Record ofakRec;
    host::TableDescriptor* w3Table = nullptr;  // 48, warehouses: the dialogs and the files' folder
    host::w3::Record w3Rec;
    host::TableDescriptor* k4Table = nullptr;  // 35, counterparties
    host::k4::Record k4Rec;
    host::TableDescriptor* k9Table = nullptr;  // 49, article stock records
    host::k9::Record k9Rec;

    // Opens all six (44, 45, 201, 48, 35, 49, in that order) before any answer is looked at,
    // prepares them and takes their records; false when one is missing (those that opened stay
    // as they are).
    bool open();
};

}  // namespace report
