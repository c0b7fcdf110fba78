// The WZ scan: documents of the run's counterparty (browse 803 over Tspr) that a kept link
// names, their lines from the source warehouse (browse 804 over Tspr_dok), one ExportRow per
// issued line.
#include "wz_collection.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "host/browse.h"
#include "host/host.h"
#include "host/tables.h"
#include "linked_documents.h"
#include "reported_document.h"

namespace exporting {

using report::ExportRow;
using report::LinkedDocument;
using report::MessageLog;
using report::ReportOptions;
using report::ReportTables;
using report::WorkLists;

namespace {

template <std::size_t N>
void copyField(char (&target)[N], const char* source) {
    host::copyText(target, source, static_cast<int32_t>(N - 1));
}

template <std::size_t N>
void copyKept(char (&target)[N], const char (&kept)[N]) {
    std::memcpy(target, kept, N);
}

// What the scan asks of the host for its rows, once in a run for each key: the delivery place
// once per counterparty number (52260, 52352), the article index once per article and
// warehouse (52266, 52265, 52412). A key finds the same record throughout a run, so every row
// gets the texts a look-up of its own would give, the fallback texts of a failed look-up
// included, trimmed as the row holds them; texts that cannot be kept are looked up again for the
// next row. Only a row that is stored causes a look-up. After the scan nothing reads table 35's or 49's buffer or the
// look-up keys without a look-up of its own.
class WzLookups {
public:
    WzLookups(host::k4::Record k4Record, host::k9::Record k9Record) : k4_(k4Record), k9_(k9Record) {}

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
        // Normalised once with the look-up: a kept text is the trimmed one.
        host::trimText(row.placeSymbol);
        host::trimText(row.placeName);
        host::trimText(row.placeText);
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

    // The fields as the look-up and the trimming left them in a cleared row.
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
    std::unordered_map<int32_t, PlaceTexts> places_;
    // By article (high half) and warehouse (low half), both as the line holds them.
    std::unordered_map<uint32_t, IndexText> indexes_;
};

constexpr int32_t wzDocumentsBrowse = 803;
constexpr int32_t documentLinesBrowse = 804;

bool isExported(host::tsprDok::Record line, int16_t sourceWarehouse) {
    using namespace host::tsprDok;
    return article(line) != 0 && !(flags(line) & leftOut) && quantity(line) != 0 &&
           warehouse(line) == sourceWarehouse;
}

// The current WZ document's number as a row holds it, copied from the header once, at the
// document's first stored row.
class DocumentNumber {
public:
    void start() { copied_ = false; }
    void fill(ExportRow& row, host::tspr::Record header) {
        if (!copied_) {
            std::memset(number_, 0, sizeof number_);
            copyField(number_, host::tspr::number(header));
            copied_ = true;
        }
        copyKept(row.wzNo, number_);
    }

private:
    decltype(ExportRow::wzNo) number_ = {};
    bool copied_ = false;
};

// Appends a row for the current line and document header to the linked document's rows, its
// delivery place and article index from the scan's look-ups; false when no memory was left.
bool addExportRow(host::HostList<ExportRow>& rows, host::tsprDok::Record line, host::tspr::Record header,
                  WzLookups& lookups, DocumentNumber& number, LinkedDocument& document) {
    if (!rows.makeRoom()) return false;
    ExportRow& row = rows.next();
    std::memset(&row, 0, sizeof row);

    lookups.fillPlace(row, header);
    lookups.fillArticleIndex(row, line);

    number.fill(row, header);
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

    host::trimText(row.articleName);

    row.nextOfDocument = -1;
    const int32_t index = rows.count();
    if (document.lastRow >= 0) rows[document.lastRow].nextOfDocument = index;
    else document.firstRow = index;
    document.lastRow = index;
    ++document.rowCount;
    rows.added();
    return true;
}

}  // namespace

ScanResult collectWzRows(const ReportTables& t, const ReportOptions& o, WorkLists& lists, const MessageLog& log) {
    lists.rows.release();
    lists.matched.release();
    lists.summary.release();
    for (LinkedDocument& document : lists.documents) {
        document.firstRow = document.lastRow = -1;
        document.rowCount = 0;
    }

    WzLookups lookups(t.k4Rec, t.k9Rec);
    DocumentNumber number;
    // A row without room ends the scan: a run that lost a row must not report its files.
    bool room = true;
    host::Browse wzDocuments, lines;
    if (wzDocuments.start(t.tsprTable, wzDocumentsBrowse, 0)) {
        while (room && wzDocuments.next()) {
            if (host::tspr::numberText(t.tsprRec) == reportedWzNumber) log.logMessage(reportedWzMessage);
            if (host::tspr::counterparty(t.tsprRec) != o.runCounterparty) continue;
            const int32_t linked = findDocument(lists.documents, host::tspr::key(t.tsprRec), host::tspr::key2(t.tsprRec));
            if (linked < 0) continue;  // no invoice of the period links it: its lines are not read
            number.start();
            if (lines.start(t.tsprDokTable, documentLinesBrowse, host::tspr::key(t.tsprRec))) {
                while (room && lines.next())
                    if (isExported(t.tsprDokRec, o.sourceWarehouse))
                        room = addExportRow(lists.rows, t.tsprDokRec, t.tsprRec, lookups, number, lists.documents[linked]);
            }
            lines.end();
        }
    }
    wzDocuments.end();
    if (room) return ScanResult::done;
    lists.release();
    return ScanResult::outOfMemory;
}

bool MatchableDocuments::contains(int32_t wzKey, int32_t wzKey2) const {
    for (int32_t i = 0; i < count_; ++i)
        if (keys_[i].wzKey == wzKey && keys_[i].wzKey2 == wzKey2) return true;
    return false;
}

bool MatchableDocuments::add(int32_t wzKey, int32_t wzKey2) {
    if (count_ == room) return false;
    keys_[count_++] = Keys{wzKey, wzKey2};
    return true;
}

bool findMatchableDocuments(const ReportTables& t, const ReportOptions& o, MatchableDocuments& found) {
    bool full = false;
    host::Browse wzDocuments, lines;
    if (wzDocuments.start(t.tsprTable, wzDocumentsBrowse, 0)) {
        while (!full && wzDocuments.next()) {
            if (host::tspr::counterparty(t.tsprRec) != o.runCounterparty) continue;
            bool exported = false;
            if (lines.start(t.tsprDokTable, documentLinesBrowse, host::tspr::key(t.tsprRec))) {
                while (!exported && lines.next()) exported = isExported(t.tsprDokRec, o.sourceWarehouse);
            }
            lines.end();
            if (exported) full = !found.add(host::tspr::key(t.tsprRec), host::tspr::key2(t.tsprRec));
        }
    }
    wzDocuments.end();
    return !full;
}

}  // namespace exporting
