#pragma once
// The invoice scan's two steps of a report run, on the report object's tables, options and
// work lists: the period's WZ-link lines first, then the matches and the summary from them.
#include "report/report_object.h"

namespace exporting {

// The walk: the WZ-link lines of the run's counterparty's invoices in the period, in the order
// the host gives them, into links, and the documents they name. When the host has no room for
// them all, only the links naming one of the counterparty's few documents with a line to
// export are kept (the others can match nothing). 1, with every list released, when the host
// had no memory for the links that can match.
int collectLinks(report::CExportWZDorv& report);

// The matches: for each kept link in order, the rows of its document in row order, into
// matched and summary. 1, with every list released, when the host had no memory for the
// matches or a summary line.
int matchInvoices(report::CExportWZDorv& report);

}  // namespace exporting
