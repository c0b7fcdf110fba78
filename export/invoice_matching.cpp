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

using report::ExportRow;
using report::KeptLink;
using report::LinkedDocument;
using report::MatchedLine;
using report::MessageLog;
using report::ReportOptions;
using report::ReportTables;
using report::SummaryLine;
using report::WorkLists;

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

// Adds the match of row `rowIndex` and link `linkIndex` and adds the row into the summary;
// false when memory ran out.
bool addMatch(WorkLists& lists, int32_t rowIndex, int32_t linkIndex, SummaryIndex& summaries) {
    lists.matched.next() = MatchedLine{rowIndex, linkIndex};
    lists.matched.added();

    const ExportRow& row = lists.rows[rowIndex];
    const int32_t line = summaries.find(row.articleIndex, row.unindexedArticle, row.unitPrice);
    if (line >= 0) {
        lists.summary[line].netValue += row.netValue;
        lists.summary[line].quantity += row.quantity;
        return true;
    }
    if (!lists.summary.makeRoom()) return false;
    const SummaryLine& added = lists.summary.next() = summaryLineOf(row);
    summaries.add(added.articleIndex, added.unindexedArticle, added.unitPrice, lists.summary.count());
    lists.summary.added();
    return true;
}

// The invoice's WZ-link line as a kept link: its document's keys, its order number and the
// invoice's number.
void fillLink(KeptLink& link, const ReportTables& t) {
    link = KeptLink{};
    link.reported = host::ofak::wzNumber(t.ofakRec) == reportedWzNumber;
    link.wzKey = host::ofak::wzKey(t.ofakRec);
    link.wzKey2 = host::ofak::wzKey2(t.ofakRec);
    // This link line's own order number, empty when its note has none.
    orderNumberFromNote(host::ofak::note(t.ofakRec), link.orderNo);
    // The invoice number's field holds 16 characters: the document number follows it, and is
    // never read as part of it.
    host::copyText(link.invoiceNo, host::tspr::invoiceNumber(t.tsprRec),
                   static_cast<int32_t>(host::tspr::field::invoiceNumber.width - 1));
}

// A document header that is an invoice of the run's counterparty dated in the period.
bool isPeriodInvoice(host::tspr::Record header, const ReportOptions& o) {
    return host::tspr::kind(header) == host::tspr::invoiceKind && host::tspr::counterparty(header) == o.runCounterparty &&
           inPeriod(o, host::tspr::date(header));
}

// The current invoice's WZ-link lines (browse 984, on the walk's one block for them) into
// links: every one, or with `only` those naming one of its documents, the others' reported
// ones counted. False when a link found no room.
bool keepInvoiceLinks(const ReportTables& t, WorkLists& lists, const MatchableDocuments* only, host::Browse& lines) {
    bool room = true;
    if (lines.start(t.ofakTable, invoiceLinesBrowse, host::tspr::key(t.tsprRec))) {
        while (room && lines.next()) {
            if (host::ofak::kind(t.ofakRec) != host::ofak::wzLinkKind) continue;
            if (only && !only->contains(host::ofak::wzKey(t.ofakRec), host::ofak::wzKey2(t.ofakRec))) {
                if (host::ofak::wzNumber(t.ofakRec) == reportedWzNumber) ++lists.unkeptReportedLinks;
                continue;
            }
            room = lists.links.makeRoom();
            if (!room) break;
            fillLink(lists.links.next(), t);
            lists.links.added();
        }
    }
    lines.end();
    return room;
}

// The walk of the period's invoices of the counterparty (browse 811) into links, and the
// documents they name; false when a link or the documents found no room: a run that lost a
// link must not report its files.
bool keepLinks(const ReportTables& t, const ReportOptions& o, WorkLists& lists, const MatchableDocuments* only) {
    bool room = true;
    host::Browse invoices, lines;
    if (invoices.start(t.tsprTable, allDocumentsBrowse, 0)) {
        while (room && invoices.next())
            if (isPeriodInvoice(t.tsprRec, o)) room = keepInvoiceLinks(t, lists, only, lines);
    }
    invoices.end();
    return room && indexLinkedDocuments(lists.links, lists.documents);
}

// Without room for every link, the links that can match are still few when the counterparty
// has few documents with a line to export: the walk keeps those only, and counts the reported
// ones of the rest for their messages.
bool keepMatchableLinks(const ReportTables& t, const ReportOptions& o, WorkLists& lists) {
    MatchableDocuments matchable;
    return findMatchableDocuments(t, o, matchable) && keepLinks(t, o, lists, &matchable);
}

// The rows of the link's document, in row order, as its matches; false when memory ran out.
bool matchLink(WorkLists& lists, int32_t linkIndex, SummaryIndex& summaries) {
    const KeptLink& link = lists.links[linkIndex];
    for (int32_t row = lists.documents[link.document].firstRow; row >= 0; row = lists.rows[row].nextOfDocument)
        if (!addMatch(lists, row, linkIndex, summaries)) return false;
    return true;
}

}  // namespace

ScanResult collectLinks(const ReportTables& tables, const ReportOptions& options, WorkLists& lists) {
    lists.release();
    if (keepLinks(tables, options, lists, nullptr)) return ScanResult::done;
    lists.release();
    if (keepMatchableLinks(tables, options, lists)) return ScanResult::done;
    lists.release();
    return ScanResult::outOfMemory;
}

ScanResult matchInvoices(WorkLists& lists, const MessageLog& log) {
    SummaryIndex summaries;
    // Room for every match at once: each link matches all rows of its document.
    int64_t matches = 0;
    for (int32_t i = 0; i < lists.links.count(); ++i) matches += lists.documents[lists.links[i].document].rowCount;
    // Nothing to match: there is no list, and no zero-size block is asked for.
    bool room = matches == 0 || lists.matched.resize(matches);
    // Links that could match nothing and were not kept still say they name the reported WZ.
    for (int32_t i = 0; room && i < lists.unkeptReportedLinks; ++i) log.logMessage(reportedWzMessage);
    for (int32_t i = 0; room && i < lists.links.count(); ++i) {
        if (lists.links[i].reported) log.logMessage(reportedWzMessage);
        room = matchLink(lists, i, summaries);
    }
    // Out of memory, or without a match (the files then need nothing of the scans).
    if (!room || lists.matched.empty()) lists.release();
    return room ? ScanResult::done : ScanResult::outOfMemory;
}

}  // namespace exporting
