#pragma once
// The host's tables and where a scenario's fields stand in their records: one catalogue for
// the scenario reader (a field's name in the scenario, a text's room) and the record builder
// (records.cpp: offsets, widths, record sizes).
#include <cstddef>
#include <cstdint>

namespace sim::fields {

// A text of at most `room` characters and its terminator.
struct Text {
    const char* name;
    std::size_t offset, room;
    constexpr std::size_t width() const { return room + 1; }
};

// A number stored as T.
template <class T>
struct Number {
    const char* name;
    std::size_t offset;
    using Type = T;
    static constexpr std::size_t width() { return sizeof(T); }
};

// The host's own date text "YY.MM.DD" and its terminator.
struct DateText {
    const char* name;
    std::size_t offset;
    static constexpr std::size_t width() { return 9; }
};

struct TableShape {
    int32_t number;
    int32_t recordSize;
};

template <class... Field>
constexpr bool inside(const TableShape& table, const Field&... field) {
    return ((field.offset + field.width() <= static_cast<std::size_t>(table.recordSize)) && ...);
}

// Documents (table 44).
namespace document {
inline constexpr TableShape table{44, 1469};
inline constexpr Text invoiceNumber{"invoiceNumber", 2, 16}, number{"number", 19, 60}, note{"note", 436, 100};
inline constexpr Number<uint8_t> flags{"flags", 219};
inline constexpr DateText date{"date", 230};
inline constexpr Number<int16_t> noOrderPrompt{"noOrderPrompt", 403}, kind{"kind", 1429};
inline constexpr Number<int32_t> recipient{"recipient", 1449}, counterparty{"counterparty", 1453},
    key2{"key2", 1461}, key{"key", 1465};
static_assert(inside(table, invoiceNumber, number, note, flags, date, noOrderPrompt, kind, recipient,
                     counterparty, key2, key));
}  // namespace document

// Document lines (table 45).
namespace line {
inline constexpr TableShape table{45, 515};
inline constexpr Text name{"name", 2, 137};
inline constexpr Number<int32_t> quantity{"quantity", 140};
inline constexpr Number<double> price150{"price150", 150}, value158{"value158", 158}, value176{"value176", 176},
    price192{"price192", 192};
inline constexpr Number<uint8_t> flags{"flags", 200};
inline constexpr Number<int16_t> warehouse{"warehouse", 509}, article{"article", 511};
static_assert(inside(table, name, quantity, price150, value158, value176, price192, flags, warehouse, article));
}  // namespace line

// A document's links to other documents (table 201).
namespace link {
inline constexpr TableShape table{201, 536};
inline constexpr Text note{"note", 2, 300}, wzNumber{"wzNumber", 312, 60};
inline constexpr Number<int16_t> kind{"kind", 376};
inline constexpr Number<int32_t> wzKey{"wzKey", 528}, wzKey2{"wzKey2", 532};
static_assert(inside(table, note, wzNumber, kind, wzKey, wzKey2));
}  // namespace link

// Counterparties (table 35).
namespace counterparty {
inline constexpr TableShape table{35, 1536};
inline constexpr Text symbol{"symbol", 2, 16}, name{"name", 19, 100}, place{"place", 120, 200};
inline constexpr Number<int32_t> id{"id", 1532};
static_assert(inside(table, symbol, name, place, id));
}  // namespace counterparty

// Stock records: an article in a warehouse (table 49).
namespace stock {
inline constexpr TableShape table{49, 1024};
inline constexpr Number<int32_t> article{"article", 0};
inline constexpr Number<int16_t> warehouse{"warehouse", 4};
inline constexpr Text index{"index", 140, 60};
static_assert(inside(table, article, warehouse, index));
}  // namespace stock

// Warehouses (table 48).
namespace warehouse {
inline constexpr TableShape table{48, 216};
inline constexpr Number<int16_t> number{"number", 0};
inline constexpr Text name{"name", 4, 100};
static_assert(inside(table, number, name));
}  // namespace warehouse

// The plug-in's options file ExportWZDorv.dat, one record of 59 bytes, as a scenario gives it
// by fields ("options"); pair i's warehouse and payer stand at pairWarehouse and
// pairCounterparty + i times their width.
namespace options {
inline constexpr const char* file = "ExportWZDorv.dat";
inline constexpr std::size_t size = 59, pairs = 3;
inline constexpr DateText periodFrom{"periodFrom", 0}, periodTo{"periodTo", 9};
inline constexpr Number<int16_t> sourceWarehouse{"sourceWarehouse", 18}, pairWarehouse{"warehouse", 41};
inline constexpr Text sourceWarehouseName{"sourceWarehouseName", 20, 16};
inline constexpr Number<int32_t> runCounterparty{"runCounterparty", 37}, pairCounterparty{"counterparty", 47};
static_assert(pairCounterparty.offset + pairs * pairCounterparty.width() == size);
static_assert(pairWarehouse.offset + pairs * pairWarehouse.width() == pairCounterparty.offset);
}  // namespace options

// The tables the plug-in reads, with their record sizes in this host.
inline constexpr TableShape tables[] = {document::table, line::table,         link::table,
                                        counterparty::table, stock::table, warehouse::table};

}  // namespace sim::fields
