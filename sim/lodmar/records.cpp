#include "records.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Record sizes of this host's tables.
constexpr std::size_t tsprSize = 1469, tsprDokSize = 515, ofakSize = 536, k4Size = 1536,
                      k9Size = 1024, w3Size = 216;

template <class T>
void put(Record& r, std::size_t offset, T value) {
    std::memcpy(r.data() + offset, &value, sizeof value);
}

// Texts without their zero byte: the field filled up to the next one (faults.unterminatedTexts).
bool unterminated = false;

// A text at its offset; the scenario reader has checked that it fits in its room (characters
// up to the next field).
void putText(Record& r, std::size_t offset, const std::string& text, std::size_t room) {
    std::memcpy(r.data() + offset, text.data(), text.size());
    r[offset + text.size()] = 0;
    if (unterminated) std::memset(r.data() + offset + text.size(), 'Z', room + 1 - text.size());
}

Record documentRecord(const Document& d) {
    Record r(tsprSize, 0);
    putText(r, 2, d.invoiceNumber, 16);
    putText(r, 19, d.number, 60);
    r[219] = static_cast<unsigned char>(d.flags);
    std::memcpy(r.data() + 230, d.date.data(), d.date.size());  // the host's own date text
    r[230 + d.date.size()] = 0;
    put(r, 403, static_cast<int16_t>(d.noOrderPrompt));
    putText(r, 436, d.note, 100);
    put(r, 1429, static_cast<int16_t>(d.kind));
    put(r, 1449, d.recipient);
    put(r, 1453, d.counterparty);
    put(r, 1461, d.key2);
    put(r, 1465, d.key);
    return r;
}

Record lineRecord(const DocumentLine& l) {
    Record r(tsprDokSize, 0);
    putText(r, 2, l.name, 137);
    put(r, 140, l.quantity);
    put(r, 150, l.price150);
    put(r, 158, l.value158);
    put(r, 176, l.value176);
    put(r, 192, l.price192);
    r[200] = static_cast<unsigned char>(l.flags);
    put(r, 509, static_cast<int16_t>(l.warehouse));
    put(r, 511, static_cast<int16_t>(l.article));
    return r;
}

Record linkRecord(const DocumentLink& l) {
    Record r(ofakSize, 0);
    putText(r, 2, l.note, 300);
    putText(r, 312, l.wzNumber, 60);
    put(r, 376, static_cast<int16_t>(l.kind));
    put(r, 528, l.wzKey);
    put(r, 532, l.wzKey2);
    return r;
}

Record counterpartyRecord(const Counterparty& c) {
    Record r(k4Size, 0);
    putText(r, 2, c.symbol, 16);
    putText(r, 19, c.name, 100);
    putText(r, 120, c.place, 200);
    put(r, 1532, c.id);
    return r;
}

Record stockRecord(const StockRecord& s) {
    Record r(k9Size, 0);
    put(r, 0, s.article);
    put(r, 4, static_cast<int16_t>(s.warehouse));
    putText(r, 140, s.index, 60);
    return r;
}

Record warehouseRecord(const Warehouse& w) {
    Record r(w3Size, 0);
    put(r, 0, static_cast<int16_t>(w.number));
    putText(r, 4, w.name, 100);
    return r;
}

}  // namespace

int32_t documentKey(const Record& document) {
    int32_t key;
    std::memcpy(&key, document.data() + 1465, sizeof key);
    return key;
}

int32_t counterpartyId(const Record& counterparty) {
    int32_t id;
    std::memcpy(&id, counterparty.data() + 1532, sizeof id);
    return id;
}

std::string documentNote(const Record& document) {
    const char* note = reinterpret_cast<const char*>(document.data() + 436);
    return std::string(note, strnlen(note, 100));
}

TableData buildTableData(const Scenario& scenario) {
    unterminated = scenario.faults.unterminatedTexts;
    TableData t;
    std::vector<const Document*> documents;
    for (const Document& d : scenario.documents) documents.push_back(&d);
    std::stable_sort(documents.begin(), documents.end(),
                     [](const Document* a, const Document* b) { return a->key < b->key; });
    for (const Document* d : documents) {
        t.documents.push_back(documentRecord(*d));
        t.documentTypes.push_back(d->type);
        auto& lines = t.lines[d->key];
        for (const DocumentLine& l : d->lines) lines.push_back(lineRecord(l));
        auto& links = t.links[d->key];
        for (const DocumentLink& l : d->links) links.push_back(linkRecord(l));
    }

    std::vector<const Counterparty*> byId, bySymbol;
    for (const Counterparty& c : scenario.counterparties) {
        byId.push_back(&c);
        bySymbol.push_back(&c);
        t.counterparties[c.id] = counterpartyRecord(c);
    }
    std::stable_sort(byId.begin(), byId.end(), [](auto a, auto b) { return a->id < b->id; });
    std::stable_sort(bySymbol.begin(), bySymbol.end(), [](auto a, auto b) { return a->symbol < b->symbol; });
    for (auto c : byId) t.counterpartiesById.push_back(counterpartyRecord(*c));
    for (auto c : bySymbol) t.counterpartiesBySymbol.push_back(counterpartyRecord(*c));

    for (const StockRecord& s : scenario.stock) t.stock[{s.article, s.warehouse}] = stockRecord(s);
    for (const Warehouse& w : scenario.warehouses) t.warehouses[w.number] = warehouseRecord(w);
    return t;
}

}  // namespace sim
