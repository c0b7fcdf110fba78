#pragma once
// The invoice scan's two steps of a report run: the period's WZ-link lines first, from the
// run's tables and options into its work lists, then the matches and the summary from them.
#include "report/message_log.h"
#include "report/report_options.h"
#include "report/report_tables.h"
#include "report/work_lists.h"
#include "scan_result.h"

namespace exporting {

// The walk: the WZ-link lines of the run's counterparty's invoices in the period, in the order
// the host gives them, into links, and the documents they name. When the host has no room for
// them all, only the links naming one of the counterparty's few documents with a line to
// export are kept (the others can match nothing). Out of memory, with every list released,
// when the host had no memory for the links that can match.
ScanResult collectLinks(const report::ReportTables& tables, const report::ReportOptions& options,
                        report::WorkLists& lists);

// The matches: for each kept link in order, the rows of its document in row order, into
// matched and summary. Out of memory, with every list released, when the host had no memory
// for the matches or a summary line.
ScanResult matchInvoices(report::WorkLists& lists, const report::MessageLog& log);

}  // namespace exporting
