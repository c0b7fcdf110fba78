#include "records.h"

#include <algorithm>
#include <cstring>

#include "record_fields.h"

namespace sim {

namespace {

// Texts without their zero byte: the field filled up to the next one (faults.unterminatedTexts).
bool unterminated = false;

// Bytes after a text's terminator within its field, and after an unterminated field: never
// zero, so that a read past a text's end does not stop there by luck.
constexpr unsigned char afterText = 0xB1;

// One record as the host keeps it: named fields at their offsets, every other byte zero except
// where a text leaves the rest of its field to the pattern.
class RecordBuilder {
public:
    explicit RecordBuilder(const fields::TableShape& table)
        : r_(static_cast<std::size_t>(table.recordSize), 0), named_(r_.size(), false) {}

    // A field of the catalogue (record_fields.h), the value stored as the field's type.
    template <class T, class V>
    void put(const fields::Number<T>& field, V value) {
        put(field.offset, static_cast<T>(value));
    }
    void put(const fields::Text& field, const std::string& text) { putText(field.offset, text, field.room); }
    void put(const fields::DateText& field, const std::string& text) { putChars(field.offset, text); }
    Record done() {
        for (std::size_t end : fieldEnds_)
            if (end < r_.size() && !named_[end]) r_[end] = afterText;
        return std::move(r_);
    }

private:
    template <class T>
    void put(std::size_t offset, T value) {
        std::memcpy(r_.data() + offset, &value, sizeof value);
        name(offset, sizeof value);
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
    void name(std::size_t offset, std::size_t size) {
        std::fill(named_.begin() + static_cast<std::ptrdiff_t>(offset),
                  named_.begin() + static_cast<std::ptrdiff_t>(offset + size), true);
    }
    Record r_;
    std::vector<bool> named_;
    std::vector<std::size_t> fieldEnds_;
};

Record documentRecord(const Document& d) {
    using namespace fields::document;
    RecordBuilder r(table);
    r.put(invoiceNumber, d.invoiceNumber);
    r.put(number, d.number);
    r.put(flags, d.flags);
    r.put(date, d.date);  // the host's own date text
    r.put(noOrderPrompt, d.noOrderPrompt);
    r.put(note, d.note);
    r.put(kind, d.kind);
    r.put(recipient, d.recipient);
    r.put(counterparty, d.counterparty);
    r.put(key2, d.key2);
    r.put(key, d.key);
    return r.done();
}

Record lineRecord(const DocumentLine& l) {
    using namespace fields::line;
    RecordBuilder r(table);
    r.put(name, l.name);
    r.put(quantity, l.quantity);
    r.put(price150, l.price150);
    r.put(value158, l.value158);
    r.put(value176, l.value176);
    r.put(price192, l.price192);
    r.put(flags, l.flags);
    r.put(warehouse, l.warehouse);
    r.put(article, l.article);
    return r.done();
}

Record linkRecord(const DocumentLink& l) {
    using namespace fields::link;
    RecordBuilder r(table);
    r.put(note, l.note);
    r.put(wzNumber, l.wzNumber);
    r.put(kind, l.kind);
    r.put(wzKey, l.wzKey);
    r.put(wzKey2, l.wzKey2);
    return r.done();
}

Record counterpartyRecord(const Counterparty& c) {
    using namespace fields::counterparty;
    RecordBuilder r(table);
    r.put(symbol, c.symbol);
    r.put(name, c.name);
    r.put(place, c.place);
    r.put(id, c.id);
    return r.done();
}

Record stockRecord(const StockRecord& s) {
    using namespace fields::stock;
    RecordBuilder r(table);
    r.put(article, s.article);
    r.put(warehouse, s.warehouse);
    r.put(index, s.index);
    return r.done();
}

Record warehouseRecord(const Warehouse& w) {
    using namespace fields::warehouse;
    RecordBuilder r(table);
    r.put(number, w.number);
    r.put(name, w.name);
    return r.done();
}

}  // namespace

int32_t documentKey(const Record& document) {
    int32_t key;
    std::memcpy(&key, document.data() + fields::document::key.offset, sizeof key);
    return key;
}

int32_t counterpartyId(const Record& counterparty) {
    int32_t id;
    std::memcpy(&id, counterparty.data() + fields::counterparty::id.offset, sizeof id);
    return id;
}

std::string documentNote(const Record& document) {
    const char* note = reinterpret_cast<const char*>(document.data() + fields::document::note.offset);
    return std::string(note, strnlen(note, fields::document::note.room));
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
