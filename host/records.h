#pragma once
// The host's table records, read at the fixed offsets the plug-in was built for: one small
// accessor per field, named after it. Texts are Mazovia; `Room` is the number of bytes up to
// the next field, so that no scan of a text reads past its field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace host {

template <class T>
T readAt(const unsigned char* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// A text field as far as its terminator, never past its room.
inline std::string_view textAt(const unsigned char* record, std::size_t offset, std::size_t room) {
    const char* text = reinterpret_cast<const char*>(record + offset);
    const void* end = std::memchr(text, '\0', room);
    return {text, end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : room};
}

inline const char* charsAt(const unsigned char* record, std::size_t offset) {
    return reinterpret_cast<const char*>(record + offset);
}

// Table 44, Tspr: document headers (1469 bytes).
namespace tspr {
inline constexpr std::size_t invoiceNumberOffset = 2, invoiceNumberRoom = 17;
inline constexpr std::size_t numberOffset = 19, numberRoom = 200;
inline constexpr std::size_t dateOffset = 230;
inline constexpr std::size_t noteOffset = 436, noteCapacity = 100;
inline const char* invoiceNumber(const unsigned char* r) { return charsAt(r, invoiceNumberOffset); }
inline const char* number(const unsigned char* r) { return charsAt(r, numberOffset); }
inline std::string_view numberText(const unsigned char* r) { return textAt(r, numberOffset, numberRoom); }
inline uint8_t flags(const unsigned char* r) { return r[219]; }
inline const char* date(const unsigned char* r) { return charsAt(r, dateOffset); }
inline int16_t noOrderPrompt(const unsigned char* r) { return readAt<int16_t>(r, 403); }
inline char* note(unsigned char* r) { return reinterpret_cast<char*>(r + noteOffset); }
inline int16_t kind(const unsigned char* r) { return readAt<int16_t>(r, 1429); }
inline int32_t recipient(const unsigned char* r) { return readAt<int32_t>(r, 1449); }
inline int32_t counterparty(const unsigned char* r) { return readAt<int32_t>(r, 1453); }
inline int32_t key2(const unsigned char* r) { return readAt<int32_t>(r, 1461); }
inline int32_t key(const unsigned char* r) { return readAt<int32_t>(r, 1465); }
inline constexpr int16_t invoiceKind = 5;
inline constexpr uint8_t amountsFromNetColumns = 0x01;  // flags bit 0: price @150, value @158
}  // namespace tspr

// Table 45, Tspr_dok: document lines (515 bytes).
namespace tsprDok {
inline const char* articleName(const unsigned char* r) { return charsAt(r, 2); }
inline int32_t quantity(const unsigned char* r) { return readAt<int32_t>(r, 140); }
inline double price150(const unsigned char* r) { return readAt<double>(r, 150); }
inline double value158(const unsigned char* r) { return readAt<double>(r, 158); }
inline double value176(const unsigned char* r) { return readAt<double>(r, 176); }
inline double price192(const unsigned char* r) { return readAt<double>(r, 192); }
inline uint8_t flags(const unsigned char* r) { return r[200]; }
inline int16_t warehouse(const unsigned char* r) { return readAt<int16_t>(r, 509); }
inline int16_t article(const unsigned char* r) { return readAt<int16_t>(r, 511); }
inline constexpr uint8_t leftOut = 0x01;  // flags bit 0: the line is not exported
}  // namespace tsprDok

// Table 201, Ofak: lines of invoices (536 bytes).
namespace ofak {
inline constexpr std::size_t noteOffset = 2, noteRoom = 310;
inline constexpr std::size_t wzNumberOffset = 312, wzNumberRoom = 64;
inline std::string_view note(const unsigned char* r) { return textAt(r, noteOffset, noteRoom); }
inline std::string_view wzNumber(const unsigned char* r) { return textAt(r, wzNumberOffset, wzNumberRoom); }
inline int16_t kind(const unsigned char* r) { return readAt<int16_t>(r, 376); }
inline int32_t wzKey(const unsigned char* r) { return readAt<int32_t>(r, 528); }
inline int32_t wzKey2(const unsigned char* r) { return readAt<int32_t>(r, 532); }
inline constexpr int16_t wzLinkKind = 4;
}  // namespace ofak

// Table 35, k4: counterparties (1536 bytes).
namespace k4 {
inline constexpr std::size_t symbolOffset = 2;
inline const char* symbol(const unsigned char* r) { return charsAt(r, symbolOffset); }
inline const char* name(const unsigned char* r) { return charsAt(r, 19); }
inline const char* place(const unsigned char* r) { return charsAt(r, 120); }
inline int32_t id(const unsigned char* r) { return readAt<int32_t>(r, 1532); }
}  // namespace k4

// Table 49, k9: article stock records (1024 bytes).
namespace k9 {
inline const char* articleIndex(const unsigned char* r) { return charsAt(r, 140); }
}  // namespace k9

// Table 48, w3: warehouses (216 bytes).
namespace w3 {
inline constexpr std::size_t nameOffset = 4, nameRoom = 212;
inline std::string_view name(const unsigned char* r) { return textAt(r, nameOffset, nameRoom); }
}  // namespace w3

}  // namespace host
