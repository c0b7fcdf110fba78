// The invoice scan: invoices of the run's counterparty in the period (browse 811 over Tspr)
// and their WZ-link lines (browse 984 over Ofak), kept before the WZ scan so that it reads only
// the documents they name; then the matches in the links' order and the summary per article
// and price.
#include <algorithm>

#include "host/browse.h"
#include "host/host.h"
#include "host/tables.h"
#include "linked_documents.h"
#include "order_number.h"
#include "report/report_object.h"
#include "reported_document.h"
#include "summary_index.h"

namespace exporting {

using report::ExportRow;
using report::KeptLink;
using report::LinkedDocument;
using report::ReportOptions;

namespace {

constexpr int32_t allDocumentsBrowse = 811;
constexpr int32_t invoiceLinesBrowse = 984;

bool inPeriod(const ReportOptions& o, const char* date) {
    return !(host::compareDates(o.periodFrom, date) > 0) && !(host::compareDates(o.periodTo, date) < 0);
}

// The documents the links name, each once, in key order, and each link's entry among them;
// false when the host had no room. No links: no list, and no zero-size block asked for.
bool indexLinkedDocuments(host::HostList<KeptLink>& links, host::HostList<LinkedDocument>& documents) {
    if (links.empty()) return true;
    if (!documents.resize(links.count())) return false;
    for (int32_t i = 0; i < links.count(); ++i) {
        documents.next() = LinkedDocument{links[i].wzKey, links[i].wzKey2, -1, -1, 0};
        documents.added();
    }
    LinkedDocument* begin = documents.data();
    LinkedDocument* end = begin + documents.count();
    std::sort(begin, end, [](const LinkedDocument& a, const LinkedDocument& b) { return keyBefore(a, b.wzKey, b.wzKey2); });
    end = std::unique(begin, end, [](const LinkedDocument& a, const LinkedDocument& b) {
        return a.wzKey == b.wzKey && a.wzKey2 == b.wzKey2;
    });
    documents.keepFirst(static_cast<int32_t>(end - begin));
    for (int32_t i = 0; i < links.count(); ++i) links[i].document = findDocument(documents, links[i].wzKey, links[i].wzKey2);
    return true;
}

// The first summary line that takes the row, searched line by line.
int32_t summaryLineByLine(const host::HostList<report::SummaryLine>& summary, const ExportRow& row) {
    for (int32_t i = 0; i < summary.count(); ++i)
        if (report::sameArticle(summary[i], row) && samePrice(row.unitPrice, summary[i].unitPrice)) return i;
    return -1;
}

}  // namespace

}  // namespace exporting

namespace report {

// The member steps below use the helpers above.
using namespace exporting;

int CExportWZDorv::collectLinks() {
    releaseLists();
    // A link without room ends the walk: a run that lost a link must not report its files.
    bool noRoom = false;
    host::Browse invoices, lines;
    if (invoices.start(tsprTable, allDocumentsBrowse, 0)) {
        while (!noRoom && invoices.next()) {
            if (host::tspr::kind(tsprRec) != host::tspr::invoiceKind) continue;
            if (host::tspr::counterparty(tsprRec) != options.runCounterparty) continue;
            if (!inPeriod(options, host::tspr::date(tsprRec))) continue;
            if (lines.start(ofakTable, invoiceLinesBrowse, host::tspr::key(tsprRec))) {
                while (lines.next()) {
                    if (host::ofak::kind(ofakRec) != host::ofak::wzLinkKind) continue;
                    if (!links.makeRoom()) {
                        noRoom = true;
                        break;
                    }
                    KeptLink& link = links.next();
                    link = KeptLink{};
                    link.reported = host::ofak::wzNumber(ofakRec) == exporting::reportedWzNumber;
                    link.wzKey = host::ofak::wzKey(ofakRec);
                    link.wzKey2 = host::ofak::wzKey2(ofakRec);
                    // This link line's own order number, empty when its note has none.
                    exporting::orderNumberFromNote(host::ofak::note(ofakRec), link.orderNo);
                    // The invoice number's field holds 16 characters: the document number
                    // follows it, and is never read as part of it.
                    host::copyText(link.invoiceNo, host::tspr::invoiceNumber(tsprRec),
                                   static_cast<int32_t>(host::tspr::field::invoiceNumber.width - 1));
                    links.added();
                }
            }
            lines.end();
        }
    }
    invoices.end();
    if (!noRoom && indexLinkedDocuments(links, documents)) return 0;
    releaseLists();
    return 1;
}

int CExportWZDorv::matchInvoices() {
    exporting::SummaryIndex summaries;
    // Room for every match at once: each link matches all rows of its document.
    int64_t matches = 0;
    for (int32_t i = 0; i < links.count(); ++i) matches += documents[links[i].document].rowCount;
    // Nothing to match: there is no list, and no zero-size block is asked for.
    bool noRoom = matches > 0 && !matched.resize(matches);
    for (int32_t i = 0; !noRoom && i < links.count(); ++i) {
        const KeptLink& link = links[i];
        if (link.reported) logMessage(exporting::reportedWzMessage);
        if (policy.nestedMatching) {
            for (int32_t row = 0; !noRoom && row < rows.count(); ++row)
                if (rows[row].wzKey == link.wzKey && rows[row].wzKey2 == link.wzKey2) noRoom = addMatch(row, i, summaries) != 0;
        } else {
            for (int32_t row = documents[link.document].firstRow; !noRoom && row >= 0; row = rows[row].nextOfDocument)
                noRoom = addMatch(row, i, summaries) != 0;
        }
    }
    // Without a match the files need nothing of the scans.
    if (!noRoom && matched.empty()) releaseLists();
    if (!noRoom) return 0;
    releaseLists();
    return 1;
}

int CExportWZDorv::addMatch(int32_t rowIndex, int32_t linkIndex, exporting::SummaryIndex& summaries) {
    matched.next() = MatchedLine{rowIndex, linkIndex};
    matched.added();

    const ExportRow& row = rows[rowIndex];
    const int32_t line = policy.nestedMatching ? summaryLineByLine(summary, row)
                                               : summaries.find(row.articleIndex, row.unindexedArticle, row.unitPrice);
    if (line >= 0) {
        summary[line].netValue += row.netValue;
        summary[line].quantity += row.quantity;
        return 0;
    }
    if (!summary.makeRoom()) return 1;
    const SummaryLine& added = summary.next() = summaryLineOf(row);
    if (!policy.nestedMatching) summaries.add(added.articleIndex, added.unindexedArticle, added.unitPrice, summary.count());
    summary.added();
    return 0;
}

}  // namespace report
