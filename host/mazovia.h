#pragma once
// Texts the system shows are written in the source as the Polish text they are and held in
// the binary in the host's Mazovia code page: "Błąd"_mz is a const char* to Mazovia bytes,
// converted at compile time. A character outside ASCII and the 18 Polish letters does not
// compile.
#include <cstddef>

namespace host {

namespace mazovia_detail {

struct Letter {
    char32_t code;
    unsigned char byte;
};

inline constexpr Letter polishLetters[] = {
    {U'ą', 0x86}, {U'ć', 0x8D}, {U'Ą', 0x8F}, {U'Ę', 0x90}, {U'ę', 0x91}, {U'ł', 0x92},
    {U'Ć', 0x95}, {U'Ś', 0x98}, {U'Ł', 0x9C}, {U'ś', 0x9E}, {U'Ź', 0xA0}, {U'Ż', 0xA1},
    {U'ó', 0xA2}, {U'Ó', 0xA3}, {U'ń', 0xA4}, {U'Ń', 0xA5}, {U'ź', 0xA6}, {U'ż', 0xA7},
};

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

namespace literals {

template <mazovia_detail::Utf8Literal S>
consteval const char* operator""_mz() {
    return mazovia_detail::text<S>.bytes;
}

}  // namespace literals

}  // namespace host
