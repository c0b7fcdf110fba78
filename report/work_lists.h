#pragma once
// The report's work lists and their records: the WZ-link lines of the period's invoices, the
// WZ documents they name, one row per issued line of those documents, one match per row and
// link naming it, one summary line per article and unit price.
#include <cstdint>
#include <cstring>

#include "host/host_list.h"
#include "order_number_text.h"

namespace report {

// A WZ-link line of an invoice of the period, with what its matches write.
struct KeptLink {
    OrderNumberText orderNo;  // from the link line's note; empty when none
    char invoiceNo[33];
    bool reported;            // names the WZ number reported for checking
    int32_t wzKey;            // the WZ document's header @1465
    int32_t wzKey2;           // and @1461
    int32_t document;         // its entry in the linked documents
};

// A WZ document that a kept link names, once however many name it; its rows chained in row
// order.
struct LinkedDocument {
    int32_t wzKey;
    int32_t wzKey2;
    int32_t firstRow;  // -1 while it has none
    int32_t lastRow;
    int32_t rowCount;
};

struct ExportRow {
    char placeSymbol[17];    // delivery place's counterparty, or "Nieznany"
    char placeName[101];
    char placeText[51];
    char wzNo[33];
    char articleIndex[17];   // from the stock record, or "Index nieznany"
    char articleName[121];
    int16_t unindexedArticle;  // the line's article when it has no stock record, otherwise 0
    int32_t quantity;        // thousandths of the unit
    double unitPrice;        // ten-thousandths of the currency unit
    double netValue;
    int32_t wzKey;           // document header @1465
    int32_t wzKey2;          // document header @1461
    int32_t nextOfDocument;  // the next row of its linked document, or -1
};

// A line of the detailed file: a row as one link line names it.
struct MatchedLine {
    int32_t row;
    int32_t link;
};

struct SummaryLine {
    char articleIndex[17];
    char articleName[121];
    int16_t unindexedArticle;  // as in its rows
    int64_t quantity;        // summed thousandths; wide enough for a large payer's totals
    double unitPrice;
    double netValue;         // summed
};

// What a summary line sums besides one price: rows of one article index, and of rows without
// a stock record (all "Index nieznany") those of one article.
inline bool sameArticle(const SummaryLine& line, const ExportRow& row) {
    return std::strcmp(line.articleIndex, row.articleIndex) == 0 && line.unindexedArticle == row.unindexedArticle;
}

// A new summary line from the first row that arrives for its article and price.
inline SummaryLine summaryLineOf(const ExportRow& row) {
    SummaryLine line{};
    std::memcpy(line.articleIndex, row.articleIndex, sizeof line.articleIndex);
    std::memcpy(line.articleName, row.articleName, sizeof line.articleName);
    line.quantity = row.quantity;
    line.unitPrice = row.unitPrice;
    line.netValue = row.netValue;
    line.unindexedArticle = row.unindexedArticle;
    return line;
}

// The lists of a run, in blocks of the host's memory. A few links and their documents are kept
// in the lists themselves: a run with nothing to match asks the host for no memory.
struct WorkLists {
    static constexpr int32_t linksKeptInline = 8;
    host::HostList<KeptLink, linksKeptInline> links;
    host::HostList<LinkedDocument, linksKeptInline> documents;
    host::HostList<ExportRow> rows;
    host::HostList<MatchedLine> matched;
    host::HostList<SummaryLine> summary;
    // Link lines naming the reported WZ that the walk did not keep, since no document they
    // name has a line to export (only when the host had no room for every link).
    int32_t unkeptReportedLinks = 0;

    WorkLists() = default;
    WorkLists(const WorkLists&) = delete;
    WorkLists& operator=(const WorkLists&) = delete;

    // Every list back to the host's memory service, each also when the host raised while another
    // went; all are empty afterwards, and no link is counted as not kept.
    void release();
};

}  // namespace report
