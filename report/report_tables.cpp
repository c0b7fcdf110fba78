/*
 * Opens the run's host tables in one call and, only once that has succeeded, builds each record
 * from its table's descriptor.
 */
#include "report_tables.h"

namespace report {

bool ReportTables::open() {
    if (!host::openPrepared({{host::tspr::info, tsprTable},
                             {host::tsprDok::info, tsprDokTable},
                             {host::ofak::info, ofakTable},
                             {host::w3::info, w3Table},
                             {host::k4::info, k4Table},
                             {host::k9::info, k9Table}}))
        return false;
    // Each descriptor is dereferenced from here on, so the failure return must stay above; after a
    // failed open the records keep their earlier values.
    tsprRec = host::tspr::Record(tsprTable->record);
    tsprDokRec = host::tsprDok::Record(tsprDokTable->record);
    ofakRec = host::ofak::Record(ofakTable->record);
    w3Rec = host::w3::Record(w3Table->record);
    k4Rec = host::k4::Record(k4Table->record);
    k9Rec = host::k9::Record(k9Table->record);
    return true;
}

}  // namespace report
