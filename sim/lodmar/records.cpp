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
    explicit RecordBuilder(const fields::Layout& table)
        : r_(static_cast<std::size_t>(table.recordSize), 0), named_(r_.size(), false) {}

    // A field of the table, the value stored as the field's kind.
    void put(const fields::Field& field, const RecordValues::Value& value) {
        switch (field.kind) {
        case fields::Kind::byte: put(field.offset, static_cast<uint8_t>(std::get<int32_t>(value))); break;
        case fields::Kind::int16: put(field.offset, static_cast<int16_t>(std::get<int32_t>(value))); break;
        case fields::Kind::int32: put(field.offset, std::get<int32_t>(value)); break;
        case fields::Kind::amount: put(field.offset, std::get<double>(value)); break;
        case fields::Kind::text: putText(field.offset, std::get<std::string>(value), field.room); break;
        case fields::Kind::date: putChars(field.offset, std::get<std::string>(value)); break;  // the host's own text
        }
    }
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

// The record of the scenario's values, each field at its place in the table.
Record recordOf(const RecordValues& values) {
    RecordBuilder r(values.layout());
    for (const fields::Field& field : values.layout().fields) r.put(field, values[field]);
    return r.done();
}

template <class T>
T numberAt(const Record& record, const fields::Field& field) {
    T n;
    std::memcpy(&n, record.data() + field.offset, sizeof n);
    return n;
}

}  // namespace

int32_t documentKey(const Record& document) { return numberAt<int32_t>(document, fields::document["key"]); }

int32_t counterpartyId(const Record& counterparty) {
    return numberAt<int32_t>(counterparty, fields::counterparty["id"]);
}

std::string documentNote(const Record& document) {
    constexpr const fields::Field& note = fields::document["note"];
    const char* text = reinterpret_cast<const char*>(document.data() + note.offset);
    return std::string(text, strnlen(text, note.room));
}

TableData buildTableData(const Scenario& scenario) {
    unterminated = scenario.faults.unterminatedTexts;
    TableData t;
    constexpr const fields::Field& key = fields::document["key"];
    std::vector<const Document*> documents;
    for (const Document& d : scenario.documents) documents.push_back(&d);
    std::stable_sort(documents.begin(), documents.end(), [&](const Document* a, const Document* b) {
        return a->record.number(key) < b->record.number(key);
    });
    for (const Document* d : documents) {
        t.documents.push_back(recordOf(d->record));
        t.documentTypes.push_back(d->type);
        auto& lines = t.lines[d->record.number(key)];
        for (const RecordValues& l : d->lines) lines.push_back(recordOf(l));
        auto& links = t.links[d->record.number(key)];
        for (const RecordValues& l : d->links) links.push_back(recordOf(l));
    }

    constexpr const fields::Field& id = fields::counterparty["id"];
    constexpr const fields::Field& symbol = fields::counterparty["symbol"];
    std::vector<const RecordValues*> byId, bySymbol;
    for (const RecordValues& c : scenario.counterparties) {
        byId.push_back(&c);
        bySymbol.push_back(&c);
        t.counterparties[c.number(id)] = recordOf(c);
    }
    std::stable_sort(byId.begin(), byId.end(), [&](auto a, auto b) { return a->number(id) < b->number(id); });
    std::stable_sort(bySymbol.begin(), bySymbol.end(), [&](auto a, auto b) { return a->text(symbol) < b->text(symbol); });
    for (auto c : byId) t.counterpartiesById.push_back(recordOf(*c));
    for (auto c : bySymbol) t.counterpartiesBySymbol.push_back(recordOf(*c));

    for (const RecordValues& s : scenario.stock)
        t.stock[{s.number(fields::stock["article"]), s.number(fields::stock["warehouse"])}] = recordOf(s);
    for (const RecordValues& w : scenario.warehouses) t.warehouses[w.number(fields::warehouse["number"])] = recordOf(w);
    return t;
}

}  // namespace sim
