#include "records.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Record sizes of this host's tables.
constexpr std::size_t tsprSize = 1469, tsprDokSize = 515, ofakSize = 536, k4Size = 1536,
                      k9Size = 1024, w3Size = 216;

// Texts without their zero byte: the field filled up to the next one (faults.unterminatedTexts).
bool unterminated = false;

// Bytes after a text's terminator within its field, and after an unterminated field: never
// zero, so that a read past a text's end does not stop there by luck.
constexpr unsigned char afterText = 0xB1;

// One record as the host keeps it: named fields at their offsets, every other byte zero except
// where a text leaves the rest of its field to the pattern.
class RecordBuilder {
public:
    explicit RecordBuilder(std::size_t size) : r_(size, 0), named_(size, false) {}

    template <class T>
    void put(std::size_t offset, T value) {
        std::memcpy(r_.data() + offset, &value, sizeof value);
        name(offset, sizeof value);
    }
    void putByte(std::size_t offset, int value) {
        r_[offset] = static_cast<unsigned char>(value);
        name(offset, 1);
    }
    // A text with its zero byte, as the host's date text is.
    void putChars(std::size_t offset, const std::string& text) {
        std::memcpy(r_.data() + offset, text.data(), text.size());
        r_[offset + text.size()] = 0;
        name(offset, text.size() + 1);
    }
    // A text in its field of `room` characters and a terminator; the scenario reader has
    // checked that it fits.
    void putText(std::size_t offset, const std::string& text, std::size_t room) {
        unsigned char* field = r_.data() + offset;
        std::memcpy(field, text.data(), text.size());
        if (unterminated) {
            std::memset(field + text.size(), 'Z', room + 1 - text.size());
            fieldEnds_.push_back(offset + room + 1);
        } else {
            field[text.size()] = 0;
            std::memset(field + text.size() + 1, afterText, room - text.size());
        }
        name(offset, room + 1);
    }
    Record done() {
        for (std::size_t end : fieldEnds_)
            if (end < r_.size() && !named_[end]) r_[end] = afterText;
        return std::move(r_);
    }

private:
    void name(std::size_t offset, std::size_t size) {
        std::fill(named_.begin() + static_cast<std::ptrdiff_t>(offset),
                  named_.begin() + static_cast<std::ptrdiff_t>(offset + size), true);
    }
    Record r_;
    std::vector<bool> named_;
    std::vector<std::size_t> fieldEnds_;
};

Record documentRecord(const Document& d) {
    RecordBuilder r(tsprSize);
    r.putText(2, d.invoiceNumber, 16);
    r.putText(19, d.number, 60);
    r.putByte(219, d.flags);
    r.putChars(230, d.date);  // the host's own date text
    r.put(403, static_cast<int16_t>(d.noOrderPrompt));
    r.putText(436, d.note, 100);
    r.put(1429, static_cast<int16_t>(d.kind));
    r.put(1449, d.recipient);
    r.put(1453, d.counterparty);
    r.put(1461, d.key2);
    r.put(1465, d.key);
    return r.done();
}

Record lineRecord(const DocumentLine& l) {
    RecordBuilder r(tsprDokSize);
    r.putText(2, l.name, 137);
    r.put(140, l.quantity);
    r.put(150, l.price150);
    r.put(158, l.value158);
    r.put(176, l.value176);
    r.put(192, l.price192);
    r.putByte(200, l.flags);
    r.put(509, static_cast<int16_t>(l.warehouse));
    r.put(511, static_cast<int16_t>(l.article));
    return r.done();
}

Record linkRecord(const DocumentLink& l) {
    RecordBuilder r(ofakSize);
    r.putText(2, l.note, 300);
    r.putText(312, l.wzNumber, 60);
    r.put(376, static_cast<int16_t>(l.kind));
    r.put(528, l.wzKey);
    r.put(532, l.wzKey2);
    return r.done();
}

Record counterpartyRecord(const Counterparty& c) {
    RecordBuilder r(k4Size);
    r.putText(2, c.symbol, 16);
    r.putText(19, c.name, 100);
    r.putText(120, c.place, 200);
    r.put(1532, c.id);
    return r.done();
}

Record stockRecord(const StockRecord& s) {
    RecordBuilder r(k9Size);
    r.put(0, s.article);
    r.put(4, static_cast<int16_t>(s.warehouse));
    r.putText(140, s.index, 60);
    return r.done();
}

Record warehouseRecord(const Warehouse& w) {
    RecordBuilder r(w3Size);
    r.put(0, static_cast<int16_t>(w.number));
    r.putText(4, w.name, 100);
    return r.done();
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
