#pragma once
// Texts the system shows are written in the source as the Polish text they are and held in
// the binary in the host's Mazovia code page: "Błąd"_mz is a const char* to Mazovia bytes,
// converted at compile time. A character outside ASCII and the 18 Polish letters does not
// compile. A text that comes from Windows in its code page (Windows-1250) is shown in
// Mazovia through mazoviaOfWindows1250.
#include <cstddef>

namespace host {

namespace mazovia_detail {

struct Letter {
    char32_t code;
    unsigned char byte;         // Mazovia
    unsigned char windows1250;  // the same character in Windows-1250
};

inline constexpr Letter polishLetters[] = {
    {U'ą', 0x86, 0xB9}, {U'ć', 0x8D, 0xE6}, {U'Ą', 0x8F, 0xA5}, {U'Ę', 0x90, 0xCA}, {U'ę', 0x91, 0xEA},
    {U'ł', 0x92, 0xB3}, {U'Ć', 0x95, 0xC6}, {U'Ś', 0x98, 0x8C}, {U'Ł', 0x9C, 0xA3}, {U'ś', 0x9E, 0x9C},
    {U'Ź', 0xA0, 0x8F}, {U'Ż', 0xA1, 0xAF}, {U'ó', 0xA2, 0xF3}, {U'Ó', 0xA3, 0xD3}, {U'ń', 0xA4, 0xF1},
    {U'Ń', 0xA5, 0xD1}, {U'ź', 0xA6, 0x9F}, {U'ż', 0xA7, 0xBF},
};

// The other characters of Windows-1250 that Mazovia (code page 437 outside the Polish
// letters) has too.
inline constexpr Letter otherSharedLetters[] = {
    {U'Ç', 0x80, 0xC7}, {U'ü', 0x81, 0xFC}, {U'é', 0x82, 0xE9}, {U'â', 0x83, 0xE2}, {U'ä', 0x84, 0xE4},
    {U'ç', 0x87, 0xE7}, {U'ë', 0x89, 0xEB}, {U'î', 0x8C, 0xEE}, {U'Ä', 0x8E, 0xC4}, {U'ô', 0x93, 0xF4},
    {U'ö', 0x94, 0xF6}, {U'Ö', 0x99, 0xD6}, {U'Ü', 0x9A, 0xDC}, {U'¬', 0xAA, 0xAC}, {U'«', 0xAE, 0xAB},
    {U'»', 0xAF, 0xBB}, {U'ß', 0xE1, 0xDF}, {U'µ', 0xE6, 0xB5}, {U'±', 0xF1, 0xB1}, {U'÷', 0xF6, 0xF7},
    {U'°', 0xF8, 0xB0}, {U'·', 0xFA, 0xB7}, {U'\u00A0', 0xFF, 0xA0},
};

struct HighHalf {
    unsigned char byte[128];
};

// Windows-1250 bytes 0x80 to 0xFF in Mazovia; '?' for a character Mazovia lacks.
consteval HighHalf windows1250High() {
    HighHalf table{};
    for (unsigned char& b : table.byte) b = '?';
    for (const Letter& l : polishLetters) table.byte[l.windows1250 - 0x80] = l.byte;
    for (const Letter& l : otherSharedLetters) table.byte[l.windows1250 - 0x80] = l.byte;
    return table;
}

inline constexpr HighHalf fromWindows1250 = windows1250High();

consteval unsigned char encode(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    for (const Letter& l : polishLetters)
        if (l.code == c) return l.byte;
    throw "character has no Mazovia byte";
}

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

template <std::size_t N>
struct Encoded {
    char bytes[N]{};
    std::size_t length = 0;
};

template <std::size_t N>
consteval Encoded<N> toMazovia(const Utf8Literal<N>& in) {
    Encoded<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {  // the literal's own terminator is not converted
        const auto b = static_cast<unsigned char>(in.bytes[i]);
        char32_t c;
        std::size_t len;
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else throw "unsupported UTF-8 sequence";
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(in.bytes[i + k]);
            if ((cont & 0xC0) != 0x80) throw "broken UTF-8 sequence";
            c = (c << 6) | (cont & 0x3F);
        }
        out.bytes[out.length++] = static_cast<char>(encode(c));
        i += len;
    }
    out.bytes[out.length] = '\0';
    return out;
}

template <Utf8Literal S>
inline constexpr auto text = toMazovia(S);

}  // namespace mazovia_detail

// One character of a Windows-1250 text as Mazovia shows it: ASCII as it is.
constexpr char mazoviaOfWindows1250(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 ? c : static_cast<char>(mazovia_detail::fromWindows1250.byte[b - 0x80]);
}

namespace literals {

template <mazovia_detail::Utf8Literal S>
consteval const char* operator""_mz() {
    return mazovia_detail::text<S>.bytes;
}

}  // namespace literals

}  // namespace host
