// The invoice scan: invoices of the run's counterparty in the period (browse 811 over Tspr),
// their WZ-link lines (browse 984 over Ofak), the collected rows of each linked WZ document
// into `matched`, and the summary per article and price.
#include <unordered_map>
#include <vector>

#include "host/browse.h"
#include "host/host.h"
#include "host/tables.h"
#include "order_number.h"
#include "report/report_object.h"
#include "reported_document.h"
#include "summary_index.h"

namespace exporting {

using report::ExportRow;
using report::ReportOptions;

namespace {

constexpr int32_t allDocumentsBrowse = 811;
constexpr int32_t invoiceLinesBrowse = 984;

// The collected rows of each WZ document, in row order: a link line visits only its own.
class RowsByDocument {
public:
    RowsByDocument(const ExportRow* rows, int32_t count) {
        for (int32_t i = 0; i < count; ++i) rows_[keyOf(rows[i].wzKey, rows[i].wzKey2)].push_back(i);
    }
    const std::vector<int32_t>& of(int32_t wzKey, int32_t wzKey2) const {
        auto it = rows_.find(keyOf(wzKey, wzKey2));
        return it == rows_.end() ? none_ : it->second;
    }

private:
    static uint64_t keyOf(int32_t a, int32_t b) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
    }
    // Both halves count: a 32-bit std::hash of a 64-bit number keeps only its low half, and
    // the second keys are mostly equal.
    struct KeyHash {
        std::size_t operator()(uint64_t k) const {
            k ^= k >> 33;
            k *= 0xFF51AFD7ED558CCDull;
            k ^= k >> 33;
            return static_cast<std::size_t>(k);
        }
    };
    std::unordered_map<uint64_t, std::vector<int32_t>, KeyHash> rows_;
    std::vector<int32_t> none_;
};

bool inPeriod(const ReportOptions& o, const char* date) {
    return !(host::compareDates(o.periodFrom, date) > 0) && !(host::compareDates(o.periodTo, date) < 0);
}

}  // namespace

}  // namespace exporting

namespace report {

// The member steps below use the helpers above.
using namespace exporting;

int CExportWZDorv::matchInvoices() {
    const RowsByDocument rowsByDocument(rows.data(), rows.count());
    exporting::SummaryIndex summaries;

    // A match without room ends the scan: a run that lost a match must not report its files.
    bool noRoom = false;
    host::Browse invoices, links;
    if (invoices.start(tsprTable, allDocumentsBrowse, 0)) {
        while (!noRoom && invoices.next()) {
            if (host::tspr::kind(tsprRec) != host::tspr::invoiceKind) continue;
            if (host::tspr::counterparty(tsprRec) != options.runCounterparty) continue;
            if (!inPeriod(options, host::tspr::date(tsprRec))) continue;
            if (links.start(ofakTable, invoiceLinesBrowse, host::tspr::key(tsprRec))) {
                while (!noRoom && links.next()) {
                    if (host::ofak::kind(ofakRec) != host::ofak::wzLinkKind) continue;
                    if (host::ofak::wzNumber(ofakRec) == exporting::reportedWzNumber) logMessage(exporting::reportedWzMessage);
                    for (int32_t i : rowsByDocument.of(host::ofak::wzKey(ofakRec), host::ofak::wzKey2(ofakRec))) {
                        ExportRow& row = rows[i];
                        // This link line's own order number: an earlier match of the row
                        // leaves none behind.
                        exporting::orderNumberFromNote(host::ofak::note(ofakRec), row.orderNo);
                        // The invoice number's field holds 16 characters: the document number
                        // follows it, and is never read as part of it.
                        host::copyText(row.invoiceNo, host::tspr::invoiceNumber(tsprRec),
                                       static_cast<int32_t>(host::tspr::field::invoiceNumber.width - 1));
                        if (addMatchedRow(i, summaries) != 0) {
                            noRoom = true;
                            break;
                        }
                    }
                }
            }
            links.end();
        }
    }
    invoices.end();

    // The collected rows go back before matched is fitted: the host then has their room.
    rows.release();
    // Nothing matched: there is no list to fit, and no zero-size block is asked for.
    if (!noRoom && (matched.empty() || matched.resize(matched.count()))) return 0;
    releaseLists();
    return 1;
}

int CExportWZDorv::addMatchedRow(int32_t rowIndex, exporting::SummaryIndex& summaries) {
    const ExportRow& row = rows[rowIndex];
    // Room for every collected row at the first match; a WZ document linked more than once
    // can match more, and the list then grows.
    if (matched.capacity() == 0) {
        if (!matched.resize(rows.count())) return 1;
    } else if (!matched.makeRoom()) {
        return 1;
    }
    matched.next() = row;
    matched.added();

    if (const int32_t line = summaries.find(row.articleIndex, row.unindexedArticle, row.unitPrice); line >= 0) {
        summary[line].netValue += row.netValue;
        summary[line].quantity += row.quantity;
        return 0;
    }
    if (!summary.makeRoom()) return 1;
    const SummaryLine& line = summary.next() = summaryLineOf(row);
    summaries.add(line.articleIndex, line.unindexedArticle, line.unitPrice, summary.count());
    summary.added();
    return 0;
}

}  // namespace report
