// The dialogs as tables of items; one encoder turns them into the block at compile time and
// checks its lengths there.
#include "dialog_resources.h"

#include <algorithm>
#include <array>

#include "host/host.h"
#include "host/mazovia.h"
#include "order_number_text.h"

using namespace host::literals;

namespace report {

// The data each dialog hands the dialog service (the settings dialog none).
HOST_DIALOG_DATA(reportDialogNumber, sizeof(ReportOptions));
HOST_DIALOG_DATA(orderNumberDialogNumber, sizeof(OrderNumberText));

namespace {

enum class Kind : uint16_t { header = 0xFFFF, button = 0, text = 3, field = 5 };
enum class Data : uint16_t { none = 0, text = 0x0026, number = 0x0028 };

// Hot keys in the host's form: a letter in the low byte, a function key's scan code high.
namespace key {
constexpr uint16_t none = 0, esc = 0x001B, letterO = 0x004F, letterD = 0x0044;
constexpr uint16_t f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00, f6 = 0x4000, f7 = 0x4100;
constexpr uint16_t f11 = 0x8500, f12 = 0x8600;
}  // namespace key

struct Item {
    Kind kind;
    int16_t id;
    uint16_t flags;
    uint16_t hotKey;
    uint16_t x, y, w, h;
    const char* caption = "";  // Mazovia; texts, buttons and the header's title
    Data data = Data::none;    // fields only
    uint16_t maxLength = 0;
    uint16_t fieldFlags = 0;
    uint16_t value = 0;
};

constexpr Item header(int16_t number, const char* title, uint16_t w, uint16_t h) {
    return {Kind::header, number, 0, 0, 0, 0, w, h, title};
}
constexpr Item text(int16_t id, uint16_t flags, uint16_t hotKey, uint16_t x, uint16_t y, uint16_t w,
                    const char* caption) {
    return {Kind::text, id, flags, hotKey, x, y, w, 1, caption};
}
constexpr Item button(int16_t id, uint16_t flags, uint16_t hotKey, uint16_t x, uint16_t y, uint16_t w,
                      const char* caption) {
    return {Kind::button, id, flags, hotKey, x, y, w, 1, caption};
}
constexpr Item textField(int16_t id, uint16_t flags, uint16_t x, uint16_t y, uint16_t w, uint16_t maxLength,
                         uint16_t fieldFlags, uint16_t value) {
    return {Kind::field, id, flags, key::none, x, y, w, 1, "", Data::text, maxLength, fieldFlags, value};
}
constexpr Item numberField(int16_t id, uint16_t flags, uint16_t x, uint16_t y, uint16_t w) {
    return {Kind::field, id, flags, key::none, x, y, w, 1, "", Data::number};
}

// Item flags and field flags as the host's dialog services take them; what each bit selects
// is the host's, so they are named after the items that carry them.
namespace flag {
constexpr uint16_t label = 0;
constexpr uint16_t dateField = 0x0500;
constexpr uint16_t warehouseNumberField = 0x0520;
constexpr uint16_t shownField = 0x0002;      // a field the handlers fill: a name or a symbol
constexpr uint16_t orderNumberField = 0x0400;
constexpr uint16_t listButton = 0x0180;      // a button that opens one of the host's lists
constexpr uint16_t okButton = 0x0004;
constexpr uint16_t settingsOkButton = 0x8004;
constexpr uint16_t otherButton = 0x0100;     // "Anuluj", "Ustawienia"
constexpr uint16_t emptyText = 0x0800;
}  // namespace flag
namespace field_flag {
constexpr uint16_t date = 0x0208;
constexpr uint16_t shown = 0x0088;
constexpr uint16_t orderNumber = 0x0008;
}  // namespace field_flag
constexpr uint16_t dateValue = 2;  // the value word of the date fields; 0 in the others

constexpr int16_t noId = -1;
namespace id = dialog_id;

// Dialog 20064, the report dialog; its fields take ReportOptions' first 37 bytes.
constexpr Item reportDialog[] = {
    header(reportDialogNumber, "Dane dodatkowe", 59, 9),
    text(noId, flag::label, key::letterO, 3, 2, 9, "Okres ~O~d:"),
    textField(id::periodFrom, flag::dateField, 13, 2, 13, 8, field_flag::date, dateValue),
    text(noId, flag::label, key::letterD, 27, 2, 9, "Okres ~D~o:"),
    textField(id::periodTo, flag::dateField, 37, 2, 13, 8, field_flag::date, dateValue),
    text(id::warehouseLabel, flag::label, key::none, 3, 4, 17, "\x02" "F2\x01 Mag. źródłowy"_mz),
    numberField(id::warehouseNumber, flag::warehouseNumberField, 20, 4, 6),
    textField(id::warehouseName, flag::shownField, 27, 4, 18, 16, field_flag::shown, 0),
    button(id::listButton, flag::listButton, key::f4, 46, 4, 10, "\x05" "F4\x01 Lista"),
    button(id::ok, flag::okButton, key::f12, 15, 6, 8, "\x05" "F12\x01 OK"),
    button(id::settingsButton, flag::otherButton, key::f11, 27, 6, 16, "\x05" "F11\x01 Ustawienia"),
};

// Dialog 20033, the order number; its field takes an order number's buffer, shown whole.
constexpr Item orderNumberDialog[] = {
    header(orderNumberDialogNumber, "Podaj nr zamówienia"_mz, 46, 8),
    text(noId, flag::label, key::none, 3, 2, 9, "Nr zam.:"),
    textField(noId, flag::orderNumberField, 3, 3, orderNumberLength, orderNumberLength, field_flag::orderNumber, 0),
    button(id::ok, flag::okButton, key::f12, 12, 5, 8, "\x05" "F12\x01 OK"),
    button(id::cancel, flag::otherButton, key::esc, 24, 5, 8, "Anuluj"),
};

// Dialog 20063, the settings: three rows of two groups (an empty text item, a shown field,
// its list button), then OK. Run without a data record.
constexpr Item emptyText() { return text(noId, flag::emptyText, key::none, 1, 1, 1, ""); }
constexpr Item shownField(int16_t fieldId, uint16_t x, uint16_t y) {
    return textField(fieldId, flag::shownField, x, y, 16, 16, field_flag::shown, 0);
}
constexpr Item settingsDialog[] = {
    header(settingsDialogNumber, "Dane dodatkowe", 61, 9),
    emptyText(), shownField(id::pairWarehouseName[0], 14, 2),
    button(id::pairWarehouseButton[0], flag::listButton, key::f2, 3, 2, 10, "\x05" "F2\x01 Mag."),
    emptyText(), shownField(id::pairCounterpartySymbol[0], 42, 2),
    button(id::pairCounterpartyButton[0], flag::listButton, key::f3, 31, 2, 10, "\x05" "F3\x01 Kont."),
    emptyText(), shownField(id::pairWarehouseName[1], 14, 3),
    button(id::pairWarehouseButton[1], flag::listButton, key::f4, 3, 3, 10, "\x05" "F4\x01 Mag."),
    emptyText(), shownField(id::pairCounterpartySymbol[1], 42, 3),
    button(id::pairCounterpartyButton[1], flag::listButton, key::f5, 31, 3, 10, "\x05" "F5\x01 Kont."),
    emptyText(), shownField(id::pairWarehouseName[2], 14, 4),
    button(id::pairWarehouseButton[2], flag::listButton, key::f6, 3, 4, 10, "\x05" "F6\x01 Mag."),
    emptyText(), shownField(id::pairCounterpartySymbol[2], 42, 4),
    button(id::pairCounterpartyButton[2], flag::listButton, key::f7, 31, 4, 10, "\x05" "F7\x01 Kont."),
    button(id::ok, flag::settingsOkButton, key::f12, 26, 6, 8, "\x05" "F12\x01 OK"),
};

// The widest data a control holds: a text field's characters and terminator, a number
// field's 16 bits.
template <std::size_t N>
constexpr std::size_t widestField(const Item (&items)[N]) {
    std::size_t widest = 0;
    for (const Item& item : items)
        if (item.kind == Kind::field)
            widest = std::max<std::size_t>(widest, item.data == Data::text ? item.maxLength + 1u : 2u);
    return widest;
}
constexpr std::size_t widestControlData =
    std::max({widestField(reportDialog), widestField(orderNumberDialog), widestField(settingsDialog)});
static_assert(widestControlData == sizeof(OrderNumberText));
HOST_CONTROL_DATA(widestControlData);

// --- the encoder ---

constexpr std::size_t textLength(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

constexpr std::size_t itemLength(const Item& item) {
    if (item.kind == Kind::field) return item.data == Data::number ? 45 : 43;
    return 20 + textLength(item.caption) + 1;
}

template <std::size_t N>
constexpr std::size_t bodyLength(const Item (&items)[N]) {
    std::size_t n = 0;
    for (const Item& item : items) n += itemLength(item);
    return n;
}

template <std::size_t N>
constexpr std::size_t recordLength(const Item (&items)[N]) {
    return 4 + bodyLength(items);
}

constexpr std::size_t blockLength =
    4 + recordLength(reportDialog) + recordLength(orderNumberDialog) + recordLength(settingsDialog);

// Lengths the host reads from the block.
static_assert(bodyLength(reportDialog) == 409 && std::size(reportDialog) == 1 + 10);
static_assert(bodyLength(orderNumberDialog) == 168 && std::size(orderNumberDialog) == 1 + 4);
static_assert(bodyLength(settingsDialog) == 631 && std::size(settingsDialog) == 1 + 19);
static_assert(blockLength - 4 == 1220);

class Writer {
public:
    constexpr explicit Writer(std::array<unsigned char, blockLength>& out) : out_(out) {}
    constexpr void u16(uint16_t v) {
        out_[at_++] = static_cast<unsigned char>(v & 0xFF);
        out_[at_++] = static_cast<unsigned char>(v >> 8);
    }
    constexpr void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    constexpr void byte(unsigned char b) { out_[at_++] = b; }
    constexpr void text(const char* s) {
        for (std::size_t i = 0; s[i] != '\0'; ++i) byte(static_cast<unsigned char>(s[i]));
        byte(0);
    }
    constexpr std::size_t at() const { return at_; }

private:
    std::array<unsigned char, blockLength>& out_;
    std::size_t at_ = 0;
};

constexpr void writeItem(Writer& w, const Item& item) {
    if (item.kind == Kind::field) {
        w.u16(static_cast<uint16_t>(item.kind));
        w.u16(static_cast<uint16_t>(item.data));
        w.u16(5);
        w.u16(static_cast<uint16_t>(item.id));
        w.u16(item.flags);
        w.u16(item.hotKey);
        w.u16(item.x), w.u16(item.y), w.u16(item.w), w.u16(item.h);
        w.u32(0);
        w.u32(0), w.u32(0);
        if (item.data == Data::text) {
            w.u16(item.maxLength), w.u16(item.fieldFlags), w.u16(item.value), w.u16(item.maxLength), w.u16(1);
            w.byte(0);
        } else {
            w.u16(6), w.u16(1), w.u32(0), w.u16(0), w.u16(99);
            w.byte(0);
        }
        return;
    }
    w.u16(static_cast<uint16_t>(item.kind));
    w.u16(static_cast<uint16_t>(item.id));
    w.u16(item.flags);
    w.u16(item.hotKey);
    w.u16(item.x), w.u16(item.y), w.u16(item.w), w.u16(item.h);
    w.u32(0);
    w.text(item.caption);
}

template <std::size_t N>
constexpr void writeRecord(Writer& w, const Item (&items)[N]) {
    w.u16(static_cast<uint16_t>(bodyLength(items)));
    w.u16(static_cast<uint16_t>(N - 1));
    for (const Item& item : items) writeItem(w, item);
}

constexpr std::array<unsigned char, blockLength> encode() {
    std::array<unsigned char, blockLength> block{};
    Writer w(block);
    w.u32(static_cast<uint32_t>(blockLength - 4));
    writeRecord(w, reportDialog);
    writeRecord(w, orderNumberDialog);
    writeRecord(w, settingsDialog);
    if (w.at() != blockLength) throw "item lengths and encoder disagree";
    return block;
}

constexpr std::array<unsigned char, blockLength> block = encode();

}  // namespace

const unsigned char* dialogResources() { return block.data(); }

}  // namespace report
