#pragma once
// The host's tables and their records, one table of fields per record: each field's name in
// the scenario, its offset, its kind and, for a text, its room. The scenario reader
// (scenario.cpp) reads a record's fields from this table and the record builder (records.cpp)
// places them by it; nothing else in the simulator spells a field's place. tools/trace-to-scenario
// reads the records of a trace by the same places, spelt in it again. A new field is one row
// here (and its row in the plug-in's host/tables.h, and its read in tools/trace-to-scenario).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace sim::fields {

enum class Kind {
    byte,    // uint8
    int16,
    int32,
    amount,  // double
    text,    // at most `room` characters and a terminator
    date,    // the host's date text "YY.MM.DD" and its terminator
};

struct Field {
    const char* name;  // in the scenario
    std::size_t offset;
    Kind kind;
    std::size_t room = 0;  // a text's characters
    bool nonNegative = false;  // a number that counts from 0 (a warehouse number)

    // The whole numbers a number field takes: what its type holds, from 0 for a nonNegative one.
    constexpr std::pair<int64_t, int64_t> range() const {
        switch (kind) {
        case Kind::byte: return {0, 0xFF};
        case Kind::int16: return {nonNegative ? 0 : -0x8000, 0x7FFF};
        default: return {nonNegative ? 0 : -0x80000000LL, 0x7FFFFFFF};
        }
    }

    constexpr std::size_t width() const {
        switch (kind) {
        case Kind::byte: return 1;
        case Kind::int16: return 2;
        case Kind::int32: return 4;
        case Kind::amount: return 8;
        case Kind::text: return room + 1;
        case Kind::date: return 9;
        }
        return 0;
    }
};

// One host table: its number, its record size in this host and its record's fields.
struct Layout {
    int32_t number;
    int32_t recordSize;
    std::span<const Field> fields;

    // The field of this name; a name the record has not does not compile.
    consteval const Field& operator[](std::string_view name) const {
        for (const Field& f : fields)
            if (std::string_view(f.name) == name) return f;
        throw "no such field";
    }
    // The field's place in `fields`.
    constexpr std::size_t indexOf(const Field& field) const { return static_cast<std::size_t>(&field - fields.data()); }
};

// Every field inside its record, none overlapping another: the one check of the tables.
constexpr bool sound(const Layout& layout) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const Field& a = layout.fields[i];
        if (a.offset + a.width() > static_cast<std::size_t>(layout.recordSize)) return false;
        for (std::size_t j = i + 1; j < layout.fields.size(); ++j) {
            const Field& b = layout.fields[j];
            if (a.offset < b.offset + b.width() && b.offset < a.offset + a.width()) return false;
        }
    }
    return true;
}

// The rows stand in the order the scenario reader checks them (a document's "type", no field
// of the record, before "kind").
namespace rows {
inline constexpr Field document[] = {
    {"key", 1465, Kind::int32},          {"key2", 1461, Kind::int32},       {"kind", 1429, Kind::int16},
    {"number", 19, Kind::text, 60},      {"invoiceNumber", 2, Kind::text, 16}, {"date", 230, Kind::date},
    {"counterparty", 1453, Kind::int32}, {"recipient", 1449, Kind::int32},  {"flags", 219, Kind::byte},
    {"noOrderPrompt", 403, Kind::int16}, {"note", 436, Kind::text, 100},
};
inline constexpr Field line[] = {
    {"article", 511, Kind::int16},      {"name", 2, Kind::text, 137},      {"quantity", 140, Kind::int32},
    {"warehouse", 509, Kind::int16, 0, true},    {"flags", 200, Kind::byte},        {"price150", 150, Kind::amount},
    {"value158", 158, Kind::amount},    {"value176", 176, Kind::amount},   {"price192", 192, Kind::amount},
};
inline constexpr Field link[] = {
    {"kind", 376, Kind::int16},  {"note", 2, Kind::text, 300}, {"wzNumber", 312, Kind::text, 60},
    {"wzKey", 528, Kind::int32}, {"wzKey2", 532, Kind::int32},
};
inline constexpr Field counterparty[] = {
    {"id", 1532, Kind::int32}, {"symbol", 2, Kind::text, 16}, {"name", 19, Kind::text, 100},
    {"place", 120, Kind::text, 200},
};
inline constexpr Field stock[] = {
    {"article", 0, Kind::int32}, {"warehouse", 4, Kind::int16, 0, true}, {"index", 140, Kind::text, 60},
};
inline constexpr Field warehouse[] = {
    {"number", 0, Kind::int16, 0, true}, {"name", 4, Kind::text, 100},
};
// The plug-in's options file: pair i's warehouse and payer stand at "warehouse" and
// "counterparty" plus i times their width.
inline constexpr Field options[] = {
    {"periodFrom", 0, Kind::date},           {"periodTo", 9, Kind::date},
    {"sourceWarehouse", 18, Kind::int16},    {"sourceWarehouseName", 20, Kind::text, 16},
    {"runCounterparty", 37, Kind::int32},    {"warehouse", 41, Kind::int16},
    {"counterparty", 47, Kind::int32},
};
}  // namespace rows

inline constexpr Layout document{44, 1469, rows::document};          // documents
inline constexpr Layout line{45, 515, rows::line};                   // document lines
inline constexpr Layout link{201, 536, rows::link};                  // a document's links to other documents
inline constexpr Layout counterparty{35, 1536, rows::counterparty};  // counterparties
inline constexpr Layout stock{49, 1024, rows::stock};                // an article in a warehouse
inline constexpr Layout warehouse{48, 216, rows::warehouse};         // warehouses

// The tables the plug-in reads, with their record sizes in this host.
inline constexpr const Layout* tables[] = {&document, &line, &link, &counterparty, &stock, &warehouse};

// The plug-in's options file ExportWZDorv.dat, one record of 59 bytes, as a scenario gives it
// by fields ("options"), with up to three warehouse and payer pairs.
namespace options {
inline constexpr const char* file = "ExportWZDorv.dat";
inline constexpr std::size_t pairs = 3;
inline constexpr Layout layout{0, 59, rows::options};
static_assert(layout["counterparty"].offset + pairs * layout["counterparty"].width() == layout.recordSize);
static_assert(layout["warehouse"].offset + pairs * layout["warehouse"].width() == layout["counterparty"].offset);
}  // namespace options

static_assert(sound(document) && sound(line) && sound(link) && sound(counterparty) && sound(stock) &&
              sound(warehouse) && sound(options::layout));

}  // namespace sim::fields
