// The WZ scan: documents of the run's counterparty (browse 803 over Tspr), their lines from
// the source warehouse (browse 804 over Tspr_dok), one ExportRow per issued line.
#include <cstring>

#include "browse.h"
#include "host/host.h"
#include "host/records.h"
#include "report/report_object.h"
#include "work_lists.h"

namespace report {

namespace {

constexpr int32_t wzDocumentsBrowse = 803;
constexpr int32_t documentLinesBrowse = 804;
// A document number the run reports whoever its counterparty.
constexpr std::string_view reportedWzNumber = "WZ/1277/16";

bool isExported(const unsigned char* line, int16_t sourceWarehouse) {
    using namespace host::tsprDok;
    return article(line) != 0 && !(flags(line) & leftOut) && quantity(line) != 0 &&
           warehouse(line) == sourceWarehouse;
}

template <std::size_t N>
void copyField(char (&target)[N], const char* source) {
    host::copyText(target, source, static_cast<int32_t>(N - 1));
}

}  // namespace

int CExportWZDorv::collectWzRows() {
    releaseLists();
    rowCount = rowCapacity = summaryCount = summaryCapacity = 0;

    // A row without room ends the scan: a run that lost a row must not report its files.
    bool noRoom = false;
    exporting::Browse documents, lines;
    if (documents.start(tsprTable, wzDocumentsBrowse, 0)) {
        while (!noRoom && documents.next()) {
            if (host::tspr::numberText(tsprRec) == reportedWzNumber) logMessage("WZ/1277/16?");
            if (host::tspr::counterparty(tsprRec) != options.runCounterparty) continue;
            if (lines.start(tsprDokTable, documentLinesBrowse, host::tspr::key(tsprRec))) {
                while (!noRoom && lines.next())
                    if (isExported(tsprDokRec, options.sourceWarehouse))
                        noRoom = addExportRow(tsprDokRec, tsprRec) != 0;
            }
            lines.end();
        }
    }
    documents.end();
    if (!noRoom) return 0;
    releaseLists();
    return 1;
}

int CExportWZDorv::addExportRow(const unsigned char* line, const unsigned char* header) {
    if (rowCount == rowCapacity &&
        !exporting::growList(reinterpret_cast<void**>(&rows), rowCapacity, sizeof(exporting::ExportRow)))
        return 1;
    exporting::ExportRow& row = rows[rowCount];
    std::memset(&row, 0, sizeof row);

    const int32_t recipient = host::tspr::recipient(header);
    *host::counterpartyKey() = recipient != 0 ? recipient : host::tspr::counterparty(header);
    if (host::findCounterparty(-1) != 0) {
        copyField(row.placeSymbol, host::k4::symbol(k4Rec));
        copyField(row.placeName, host::k4::name(k4Rec));
        copyField(row.placeText, host::k4::place(k4Rec));
    } else {
        copyField(row.placeSymbol, "Nieznany");
        copyField(row.placeName, "Nierozpoznany kontrahent");
        copyField(row.placeText, "Nierozpoznany kontrahent");
    }

    *host::stockArticleKey() = host::tsprDok::article(line);
    *host::stockWarehouseKey() = host::tsprDok::warehouse(line);
    if (host::findStock(-1, 0) != 0) copyField(row.articleIndex, host::k9::articleIndex(k9Rec));
    else copyField(row.articleIndex, "Index nieznany");

    copyField(row.wzNo, host::tspr::number(header));
    copyField(row.articleName, host::tsprDok::articleName(line));
    row.quantity = host::tsprDok::quantity(line);
    if (host::tspr::flags(header) & host::tspr::amountsFromNetColumns) {
        row.unitPrice = host::tsprDok::price150(line);
        row.netValue = host::tsprDok::value158(line);
    } else {
        row.unitPrice = host::tsprDok::price192(line);
        row.netValue = host::tsprDok::value176(line);
    }
    row.wzKey = host::tspr::key(header);
    row.wzKey2 = host::tspr::key2(header);

    host::trimText(row.placeSymbol);
    host::trimText(row.placeName);
    host::trimText(row.placeText);
    host::trimText(row.articleName);
    ++rowCount;
    return 0;
}

}  // namespace report
