// The WZ scan: documents of the run's counterparty (browse 803 over Tspr) that a kept link
// names, their lines from the source warehouse (browse 804 over Tspr_dok), one ExportRow per
// issued line.
#include <cstring>
#include <new>
#include <unordered_map>

#include "host/browse.h"
#include "host/host.h"
#include "host/tables.h"
#include "linked_documents.h"
#include "report/report_object.h"
#include "reported_document.h"

namespace exporting {

using report::ExportRow;

namespace {

template <std::size_t N>
void copyField(char (&target)[N], const char* source) {
    host::copyText(target, source, static_cast<int32_t>(N - 1));
}

template <std::size_t N>
void copyKept(char (&target)[N], const char (&kept)[N]) {
    std::memcpy(target, kept, N);
}

}  // namespace

// What the scan asks of the host for its rows, once in a run for each key: the delivery place
// once per counterparty number (52260, 52352), the article index once per article and
// warehouse (52266, 52265, 52412). A key finds the same record throughout a run, so every row
// gets the texts a look-up of its own would give, the fallback texts of a failed look-up
// included; texts that cannot be kept are looked up again for the next row. Only a row that is
// stored causes a look-up. After the scan nothing reads table 35's or 49's buffer or the
// look-up keys without a look-up of its own.
class WzLookups {
public:
    WzLookups(host::k4::Record k4Record, host::k9::Record k9Record, bool everyLine)
        : k4_(k4Record), k9_(k9Record), everyLine_(everyLine) {}

    // The recipient's counterparty, or else the buyer's.
    void fillPlace(ExportRow& row, host::tspr::Record header) {
        const int32_t recipient = host::tspr::recipient(header);
        const int32_t key = recipient != 0 ? recipient : host::tspr::counterparty(header);
        if (const auto kept = places_.find(key); kept != places_.end()) {
            copyKept(row.placeSymbol, kept->second.symbol);
            copyKept(row.placeName, kept->second.name);
            copyKept(row.placeText, kept->second.text);
            return;
        }
        lookUpPlace(row, key);
        if (everyLine_) return;
        try {
            PlaceTexts& kept = places_[key];
            copyKept(kept.symbol, row.placeSymbol);
            copyKept(kept.name, row.placeName);
            copyKept(kept.text, row.placeText);
        } catch (const std::bad_alloc&) {
            // Not kept: the next row of this place asks the host again.
        }
    }

    void fillArticleIndex(ExportRow& row, host::tsprDok::Record line) {
        const uint32_t key = static_cast<uint32_t>(static_cast<uint16_t>(host::tsprDok::article(line))) << 16 |
                             static_cast<uint16_t>(host::tsprDok::warehouse(line));
        if (const auto kept = indexes_.find(key); kept != indexes_.end()) {
            copyKept(row.articleIndex, kept->second.text);
            if (!kept->second.found) row.unindexedArticle = host::tsprDok::article(line);
            return;
        }
        const bool found = lookUpArticleIndex(row, line);
        if (!found) row.unindexedArticle = host::tsprDok::article(line);  // summed per article, not per that text
        if (everyLine_) return;
        try {
            IndexText& kept = indexes_[key];
            copyKept(kept.text, row.articleIndex);
            kept.found = found;
        } catch (const std::bad_alloc&) {
            // Not kept: the article's next line asks the host again.
        }
    }

private:
    void lookUpPlace(ExportRow& row, int32_t counterparty) const {
        *host::counterpartyKey() = counterparty;
        if (host::findCounterparty(-1) != 0) {
            copyField(row.placeSymbol, host::k4::symbol(k4_));
            copyField(row.placeName, host::k4::name(k4_));
            copyField(row.placeText, host::k4::place(k4_));
        } else {
            copyField(row.placeSymbol, "Nieznany");
            copyField(row.placeName, "Nierozpoznany kontrahent");
            copyField(row.placeText, "Nierozpoznany kontrahent");
        }
    }

    // False when the article has no stock record in that warehouse.
    bool lookUpArticleIndex(ExportRow& row, host::tsprDok::Record line) const {
        *host::stockArticleKey() = host::tsprDok::article(line);
        *host::stockWarehouseKey() = host::tsprDok::warehouse(line);
        if (host::findStock(-1, 0) != 0) {
            copyField(row.articleIndex, host::k9::articleIndex(k9_));
            return true;
        }
        copyField(row.articleIndex, "Index nieznany");
        return false;
    }

    // The fields as the look-up left them in a cleared row.
    struct PlaceTexts {
        decltype(ExportRow::placeSymbol) symbol;
        decltype(ExportRow::placeName) name;
        decltype(ExportRow::placeText) text;
    };
    struct IndexText {
        decltype(ExportRow::articleIndex) text;
        bool found;
    };

    host::k4::Record k4_;
    host::k9::Record k9_;
    bool everyLine_;  // keeps nothing: every row asks the host
    std::unordered_map<int32_t, PlaceTexts> places_;
    // By article (high half) and warehouse (low half), both as the line holds them.
    std::unordered_map<uint32_t, IndexText> indexes_;
};

namespace {

constexpr int32_t wzDocumentsBrowse = 803;
constexpr int32_t documentLinesBrowse = 804;

bool isExported(host::tsprDok::Record line, int16_t sourceWarehouse) {
    using namespace host::tsprDok;
    return article(line) != 0 && !(flags(line) & leftOut) && quantity(line) != 0 &&
           warehouse(line) == sourceWarehouse;
}

}  // namespace

}  // namespace exporting

namespace report {

// The member steps below use the helpers above.
using namespace exporting;

int CExportWZDorv::collectWzRows() {
    rows.release();
    matched.release();
    summary.release();
    for (int32_t i = 0; i < documents.count(); ++i) {
        documents[i].firstRow = documents[i].lastRow = -1;
        documents[i].rowCount = 0;
    }

    exporting::WzLookups lookups(k4Rec, k9Rec, policy.lookUpEveryLine);
    // A row without room ends the scan: a run that lost a row must not report its files.
    bool noRoom = false;
    host::Browse wzDocuments, lines;
    if (wzDocuments.start(tsprTable, wzDocumentsBrowse, 0)) {
        while (!noRoom && wzDocuments.next()) {
            if (host::tspr::numberText(tsprRec) == exporting::reportedWzNumber) logMessage(exporting::reportedWzMessage);
            if (host::tspr::counterparty(tsprRec) != options.runCounterparty) continue;
            const int32_t linked = findDocument(documents, host::tspr::key(tsprRec), host::tspr::key2(tsprRec));
            if (linked < 0) continue;  // no invoice of the period links it: its lines are not read
            if (lines.start(tsprDokTable, documentLinesBrowse, host::tspr::key(tsprRec))) {
                while (!noRoom && lines.next())
                    if (isExported(tsprDokRec, options.sourceWarehouse))
                        noRoom = addExportRow(tsprDokRec, tsprRec, lookups, documents[linked]) != 0;
            }
            lines.end();
        }
    }
    wzDocuments.end();
    if (!noRoom) return 0;
    releaseLists();
    return 1;
}

int CExportWZDorv::addExportRow(host::tsprDok::Record line, host::tspr::Record header,
                                exporting::WzLookups& lookups, LinkedDocument& document) {
    if (!rows.makeRoom()) return 1;
    ExportRow& row = rows.next();
    std::memset(&row, 0, sizeof row);

    lookups.fillPlace(row, header);
    lookups.fillArticleIndex(row, line);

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

    row.nextOfDocument = -1;
    const int32_t index = rows.count();
    if (document.lastRow >= 0) rows[document.lastRow].nextOfDocument = index;
    else document.firstRow = index;
    document.lastRow = index;
    ++document.rowCount;
    rows.added();
    return 0;
}

}  // namespace report
