// The invoice scan: invoices of the run's counterparty in the period (browse 811 over Tspr)
// and their WZ-link lines (browse 984 over Ofak), kept before the WZ scan so that it reads only
// the documents they name; then the matches in the links' order and the summary per article
// and price.
#include "invoice_matching.h"

#include <algorithm>

#include "host/browse.h"
#include "host/host.h"
#include "host/tables.h"
#include "linked_documents.h"
#include "order_number.h"
#include "reported_document.h"
#include "summary_index.h"
#include "wz_collection.h"

namespace exporting {

using report::CExportWZDorv;
using report::ExportRow;
using report::KeptLink;
using report::LinkedDocument;
using report::MatchedLine;
using report::ReportOptions;
using report::SummaryLine;

namespace {

constexpr int32_t allDocumentsBrowse = 811;
constexpr int32_t invoiceLinesBrowse = 984;

bool inPeriod(const ReportOptions& o, const char* date) {
    return !(host::compareDates(o.periodFrom, date) > 0) && !(host::compareDates(o.periodTo, date) < 0);
}

// The documents the links name, each once, in key order, and each link's entry among them;
// false when the host had no room. No links: no list, and no zero-size block asked for.
template <class Links, class Documents>
bool indexLinkedDocuments(Links& links, Documents& documents) {
    if (links.empty()) return true;
    if (!documents.resize(links.count())) return false;
    for (int32_t i = 0; i < links.count(); ++i) {
        documents.next() = LinkedDocument{links[i].wzKey, links[i].wzKey2, -1, -1, 0};
        documents.added();
    }
    const auto begin = documents.begin();
    auto end = documents.end();
    std::sort(begin, end, [](const LinkedDocument& a, const LinkedDocument& b) { return keyBefore(a, b.wzKey, b.wzKey2); });
    end = std::unique(begin, end, [](const LinkedDocument& a, const LinkedDocument& b) {
        return a.wzKey == b.wzKey && a.wzKey2 == b.wzKey2;
    });
    documents.keepFirst(end.index());
    for (int32_t i = 0; i < links.count(); ++i) links[i].document = findDocument(documents, links[i].wzKey, links[i].wzKey2);
    return true;
}

// The first summary line that takes the row, searched line by line.
template <class Summary>
int32_t summaryLineByLine(const Summary& summary, const ExportRow& row) {
    for (int32_t i = 0; i < summary.count(); ++i)
        if (report::sameArticle(summary[i], row) && samePrice(row.unitPrice, summary[i].unitPrice)) return i;
    return -1;
}

// Adds the match of row `rowIndex` and link `linkIndex` and adds the row into the summary; 1
// when memory ran out.
int addMatch(CExportWZDorv& report, int32_t rowIndex, int32_t linkIndex, SummaryIndex& summaries) {
    report.matched.next() = MatchedLine{rowIndex, linkIndex};
    report.matched.added();

    const ExportRow& row = report.rows[rowIndex];
    const int32_t line = report.policy.nestedMatching
                             ? summaryLineByLine(report.summary, row)
                             : summaries.find(row.articleIndex, row.unindexedArticle, row.unitPrice);
    if (line >= 0) {
        report.summary[line].netValue += row.netValue;
        report.summary[line].quantity += row.quantity;
        return 0;
    }
    if (!report.summary.makeRoom()) return 1;
    const SummaryLine& added = report.summary.next() = summaryLineOf(row);
    if (!report.policy.nestedMatching)
        summaries.add(added.articleIndex, added.unindexedArticle, added.unitPrice, report.summary.count());
    report.summary.added();
    return 0;
}

// The invoice's WZ-link line as a kept link: its document's keys, its order number and the
// invoice's number.
void fillLink(KeptLink& link, const CExportWZDorv& report) {
    link = KeptLink{};
    link.reported = host::ofak::wzNumber(report.ofakRec) == reportedWzNumber;
    link.wzKey = host::ofak::wzKey(report.ofakRec);
    link.wzKey2 = host::ofak::wzKey2(report.ofakRec);
    // This link line's own order number, empty when its note has none.
    orderNumberFromNote(host::ofak::note(report.ofakRec), link.orderNo);
    // The invoice number's field holds 16 characters: the document number follows it, and is
    // never read as part of it.
    host::copyText(link.invoiceNo, host::tspr::invoiceNumber(report.tsprRec),
                   static_cast<int32_t>(host::tspr::field::invoiceNumber.width - 1));
}

// The walk of the period's invoices of the counterparty into links: every WZ-link line, or
// with `only` those naming one of its documents, the others' reported ones counted. False
// when a link found no room: a run that lost a link must not report its files.
bool keepLinks(CExportWZDorv& report, const MatchableDocuments* only) {
    bool noRoom = false;
    host::Browse invoices, lines;
    if (invoices.start(report.tsprTable, allDocumentsBrowse, 0)) {
        while (!noRoom && invoices.next()) {
            if (host::tspr::kind(report.tsprRec) != host::tspr::invoiceKind) continue;
            if (host::tspr::counterparty(report.tsprRec) != report.options.runCounterparty) continue;
            if (!inPeriod(report.options, host::tspr::date(report.tsprRec))) continue;
            if (lines.start(report.ofakTable, invoiceLinesBrowse, host::tspr::key(report.tsprRec))) {
                while (lines.next()) {
                    if (host::ofak::kind(report.ofakRec) != host::ofak::wzLinkKind) continue;
                    if (only && !only->contains(host::ofak::wzKey(report.ofakRec), host::ofak::wzKey2(report.ofakRec))) {
                        if (host::ofak::wzNumber(report.ofakRec) == reportedWzNumber) ++report.unkeptReportedLinks;
                        continue;
                    }
                    if (!report.links.makeRoom()) {
                        noRoom = true;
                        break;
                    }
                    fillLink(report.links.next(), report);
                    report.links.added();
                }
            }
            lines.end();
        }
    }
    invoices.end();
    return !noRoom;
}

}  // namespace

int collectLinks(CExportWZDorv& report) {
    report.releaseLists();
    report.unkeptReportedLinks = 0;
    if (keepLinks(report, nullptr) && indexLinkedDocuments(report.links, report.documents)) return 0;
    report.releaseLists();
    // Without room for every link, the links that can match are still few when the
    // counterparty has few documents with a line to export: the walk keeps those only, and
    // counts the reported ones of the rest for their messages.
    MatchableDocuments matchable;
    if (!findMatchableDocuments(report, matchable)) return 1;
    if (keepLinks(report, &matchable) && indexLinkedDocuments(report.links, report.documents)) return 0;
    report.releaseLists();
    report.unkeptReportedLinks = 0;
    return 1;
}

int matchInvoices(CExportWZDorv& report) {
    SummaryIndex summaries;
    // Room for every match at once: each link matches all rows of its document.
    int64_t matches = 0;
    for (int32_t i = 0; i < report.links.count(); ++i)
        matches += report.documents[report.links[i].document].rowCount;
    // Nothing to match: there is no list, and no zero-size block is asked for.
    bool noRoom = matches > 0 && !report.matched.resize(matches);
    // Links that could match nothing and were not kept still say they name the reported WZ.
    for (int32_t i = 0; !noRoom && i < report.unkeptReportedLinks; ++i) report.logMessage(reportedWzMessage);
    for (int32_t i = 0; !noRoom && i < report.links.count(); ++i) {
        const KeptLink& link = report.links[i];
        if (link.reported) report.logMessage(reportedWzMessage);
        if (report.policy.nestedMatching) {
            for (int32_t row = 0; !noRoom && row < report.rows.count(); ++row)
                if (report.rows[row].wzKey == link.wzKey && report.rows[row].wzKey2 == link.wzKey2)
                    noRoom = addMatch(report, row, i, summaries) != 0;
        } else {
            for (int32_t row = report.documents[link.document].firstRow; !noRoom && row >= 0;
                 row = report.rows[row].nextOfDocument)
                noRoom = addMatch(report, row, i, summaries) != 0;
        }
    }
    // Out of memory, or without a match (the files then need nothing of the scans).
    if (noRoom || report.matched.empty()) report.releaseLists();
    return noRoom ? 1 : 0;
}

}  // namespace exporting
