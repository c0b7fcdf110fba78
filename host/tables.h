#pragma once
// The host tables the plug-in reads, each described once: its number, name and record size,
// and the fields it reads with their offsets and widths (a text's width is its room: the
// bytes up to the next field, so that no scan of a text reads past its field). Registration's
// size checks, the load diagnostics' table names, the opening code and the record views all
// take their values from here. Texts are Mazovia.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace host {

struct TableDescriptor;  // table_descriptor.h

struct TableInfo {
    int32_t number;
    const char* name;  // as the load diagnostics name it
    int32_t recordSize;
};

struct Text {};  // the value of a text field

// A field of the records of `Table` that holds a `Value`.
template <class Table, class Value>
struct Field {
    std::size_t offset;
    std::size_t width = sizeof(Value);
};
template <class Table>
using TextField = Field<Table, Text>;

// Whether every field lies inside a record of the table.
template <class Table, class... Values>
constexpr bool insideRecord(const TableInfo& table, const Field<Table, Values>&... fields) {
    return ((fields.width > 0 && fields.offset + fields.width <= static_cast<std::size_t>(table.recordSize)) && ...);
}

// One table's current record, as its descriptor's buffer holds it. A view of one table's
// record takes only that table's fields: a counterparty field read from a warehouse record
// does not compile.
template <class Table>
class Record {
public:
    Record() = default;
    explicit Record(unsigned char* bytes) : bytes_(bytes) {}

    unsigned char* bytes() const { return bytes_; }

    template <class Value>
    Value get(Field<Table, Value> field) const {
        Value value;
        std::memcpy(&value, bytes_ + field.offset, sizeof value);
        return value;
    }
    // The text's first character; its terminator may lie past the field.
    const char* chars(TextField<Table> field) const {
        return reinterpret_cast<const char*>(bytes_ + field.offset);
    }
    char* writableChars(TextField<Table> field) const { return reinterpret_cast<char*>(bytes_ + field.offset); }
    // The text as far as its terminator, never past `most` characters of its field.
    std::string_view text(TextField<Table> field, std::size_t most) const {
        const char* text = chars(field);
        const void* end = std::memchr(text, '\0', most);
        return {text, end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : most};
    }
    std::string_view text(TextField<Table> field) const { return text(field, field.width); }

private:
    unsigned char* bytes_ = nullptr;
};

// Table 44, Tspr: document headers.
namespace tspr {
struct Table;
using Record = host::Record<Table>;
inline constexpr TableInfo info{44, "Tspr", 1469};
namespace field {
inline constexpr TextField<Table> invoiceNumber{2, 17};  // 16 characters: the number follows
inline constexpr TextField<Table> number{19, 200};
inline constexpr Field<Table, uint8_t> flags{219};
inline constexpr TextField<Table> date{230, 9};
inline constexpr Field<Table, int16_t> noOrderPrompt{403};
inline constexpr TextField<Table> note{436, 101};  // 100 characters and a terminator
inline constexpr Field<Table, int16_t> kind{1429};
inline constexpr Field<Table, int32_t> recipient{1449};
inline constexpr Field<Table, int32_t> counterparty{1453};
inline constexpr Field<Table, int32_t> key2{1461};
inline constexpr Field<Table, int32_t> key{1465};
static_assert(insideRecord(info, invoiceNumber, number, flags, date, noOrderPrompt, note, kind, recipient,
                           counterparty, key2, key));
}  // namespace field
inline constexpr std::size_t noteCapacity = field::note.width - 1;
inline const char* invoiceNumber(Record r) { return r.chars(field::invoiceNumber); }
inline const char* number(Record r) { return r.chars(field::number); }
inline std::string_view numberText(Record r) { return r.text(field::number); }
inline uint8_t flags(Record r) { return r.get(field::flags); }
inline const char* date(Record r) { return r.chars(field::date); }
inline int16_t noOrderPrompt(Record r) { return r.get(field::noOrderPrompt); }
inline char* note(Record r) { return r.writableChars(field::note); }
inline std::string_view noteText(Record r) { return r.text(field::note, noteCapacity); }
inline int16_t kind(Record r) { return r.get(field::kind); }
inline int32_t recipient(Record r) { return r.get(field::recipient); }
inline int32_t counterparty(Record r) { return r.get(field::counterparty); }
inline int32_t key2(Record r) { return r.get(field::key2); }
inline int32_t key(Record r) { return r.get(field::key); }
inline constexpr int16_t invoiceKind = 5;
inline constexpr uint8_t amountsFromNetColumns = 0x01;  // flags bit 0: price @150, value @158
}  // namespace tspr

// Table 45, Tspr_dok: document lines.
namespace tsprDok {
struct Table;
using Record = host::Record<Table>;
inline constexpr TableInfo info{45, "Tspr_dok", 515};
namespace field {
inline constexpr TextField<Table> articleName{2, 138};
inline constexpr Field<Table, int32_t> quantity{140};
inline constexpr Field<Table, double> price150{150};
inline constexpr Field<Table, double> value158{158};
inline constexpr Field<Table, double> value176{176};
inline constexpr Field<Table, double> price192{192};
inline constexpr Field<Table, uint8_t> flags{200};
inline constexpr Field<Table, int16_t> warehouse{509};
inline constexpr Field<Table, int16_t> article{511};
static_assert(insideRecord(info, articleName, quantity, price150, value158, value176, price192, flags, warehouse,
                           article));
}  // namespace field
inline const char* articleName(Record r) { return r.chars(field::articleName); }
inline int32_t quantity(Record r) { return r.get(field::quantity); }
inline double price150(Record r) { return r.get(field::price150); }
inline double value158(Record r) { return r.get(field::value158); }
inline double value176(Record r) { return r.get(field::value176); }
inline double price192(Record r) { return r.get(field::price192); }
inline uint8_t flags(Record r) { return r.get(field::flags); }
inline int16_t warehouse(Record r) { return r.get(field::warehouse); }
inline int16_t article(Record r) { return r.get(field::article); }
inline constexpr uint8_t leftOut = 0x01;  // flags bit 0: the line is not exported
}  // namespace tsprDok

// Table 201, Ofak: lines of invoices.
namespace ofak {
struct Table;
using Record = host::Record<Table>;
inline constexpr TableInfo info{201, "Ofak", 536};
namespace field {
inline constexpr TextField<Table> note{2, 310};
inline constexpr TextField<Table> wzNumber{312, 64};
inline constexpr Field<Table, int16_t> kind{376};
inline constexpr Field<Table, int32_t> wzKey{528};
inline constexpr Field<Table, int32_t> wzKey2{532};
static_assert(insideRecord(info, note, wzNumber, kind, wzKey, wzKey2));
}  // namespace field
inline std::string_view note(Record r) { return r.text(field::note); }
inline std::string_view wzNumber(Record r) { return r.text(field::wzNumber); }
inline int16_t kind(Record r) { return r.get(field::kind); }
inline int32_t wzKey(Record r) { return r.get(field::wzKey); }
inline int32_t wzKey2(Record r) { return r.get(field::wzKey2); }
inline constexpr int16_t wzLinkKind = 4;
}  // namespace ofak

// Table 35, k4: counterparties.
namespace k4 {
struct Table;
using Record = host::Record<Table>;
inline constexpr TableInfo info{35, "k4", 1536};
namespace field {
inline constexpr TextField<Table> symbol{2, 17};
inline constexpr TextField<Table> name{19, 101};
inline constexpr TextField<Table> place{120, 51};
inline constexpr Field<Table, int32_t> id{1532};
static_assert(insideRecord(info, symbol, name, place, id));
}  // namespace field
inline const char* symbol(Record r) { return r.chars(field::symbol); }
inline const char* name(Record r) { return r.chars(field::name); }
inline const char* place(Record r) { return r.chars(field::place); }
inline int32_t id(Record r) { return r.get(field::id); }
}  // namespace k4

// Table 49, k9: article stock records.
namespace k9 {
struct Table;
using Record = host::Record<Table>;
inline constexpr TableInfo info{49, "k9", 1024};
namespace field {
inline constexpr TextField<Table> articleIndex{140, 17};
static_assert(insideRecord(info, articleIndex));
}  // namespace field
inline const char* articleIndex(Record r) { return r.chars(field::articleIndex); }
}  // namespace k9

// Table 48, w3: warehouses.
namespace w3 {
struct Table;
using Record = host::Record<Table>;
inline constexpr TableInfo info{48, "w3", 216};
namespace field {
inline constexpr TextField<Table> name{4, 212};
static_assert(insideRecord(info, name));
}  // namespace field
inline std::string_view name(Record r) { return r.text(field::name); }
}  // namespace w3

// A record view takes only its own table's fields: a counterparty read from a warehouse
// record, or a warehouse field read through a document header, does not compile.
namespace record_check {
template <class R>
concept readsCounterparty = requires(R r) { tspr::counterparty(r); };
template <class R>
concept readsWarehouseName = requires(R r) { r.text(w3::field::name); };
static_assert(readsCounterparty<tspr::Record> && !readsCounterparty<w3::Record>);
static_assert(readsWarehouseName<w3::Record> && !readsWarehouseName<tspr::Record>);
}  // namespace record_check

// The tables read at fixed record positions, in the order registration checks their sizes.
inline constexpr TableInfo checkedTables[] = {tspr::info, tsprDok::info, ofak::info,
                                              k4::info,   k9::info,      w3::info};

// 52465's argument: what it selects is the host's; the call comes before a record is read.
inline constexpr int32_t prepareMode = 255;

// A table to open, and where its descriptor goes.
struct TableToOpen {
    const TableInfo& table;
    TableDescriptor*& opened;
};

// Opens each table (52256) in the order given and, when every one is there, prepares each in
// the same order (52465). False, nothing prepared, when one is missing; each `opened` then
// holds what the host answered.
bool openPrepared(std::initializer_list<TableToOpen> tables);

// One table opened and prepared; null when the host has none.
TableDescriptor* openPrepared(const TableInfo& table);

}  // namespace host
