/*
 * Turns dialogs, messages, notices and pick lists into UTF-8 text lines. Text is decoded to one
 * char32_t per column, so widths, centring and clipping count characters and not bytes; the grid
 * encodes its rows back at the end. Message boxes, notices and pick lists share one framing
 * routine that sizes the box to its content, while a dialog is drawn at the size its definition
 * gives. Drawing order matters, since a later write replaces what stands in the same cells.
 */
#include "dialog_screen.h"

#include <algorithm>
#include <cstring>

#include "codepage.h"

namespace sim {

std::string shownCaption(const std::string& mazovia) {
    std::string shown;
    for (char c : mazovia)
        if (c != '~' && c != '\x01' && c != '\x02' && c != '\x05') shown += c;
    return mazoviaToUtf8(shown);
}

namespace {

// The lead byte gives the sequence length, and 0x7F >> len keeps its payload bits: C5 BC has
// length 2, so 0x05 << 6 | 0x3C gives U+017C. A sequence cut off by the end of the text yields the
// bits read so far.
std::u32string decode(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        out += c;
        i += len;
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
        else
            out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A fixed canvas of spaces. Text beyond the right edge or below the last row is dropped, so
// callers need not clip.
class Grid {
public:
    Grid(std::size_t w, std::size_t h) : w_(w), rows_(h, std::u32string(w, U' ')) {}
    void put(std::size_t x, std::size_t y, const std::u32string& text) {
        if (y >= rows_.size()) return;
        for (std::size_t i = 0; i < text.size() && x + i < w_; ++i) rows_[y][x + i] = text[i];
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& r : rows_) out.push_back(encode(r));
        return out;
    }

private:
    std::size_t w_;
    std::vector<std::u32string> rows_;
};

// The text cut or filled to `width`, between `left` and `right`.
std::u32string framed(char32_t left, const std::u32string& text, std::size_t width, char32_t right) {
    std::u32string t(1, left);
    t.append(text, 0, std::min(width, text.size()));
    // The extra 1 counts the left character already in place, so the result is width + 2 columns
    // whatever the text's length.
    t.resize(width + 1, U' ');
    t.push_back(right);
    return t;
}

// The text as it shows in a message box or notice: no attribute bytes, tabs as spaces.
std::vector<std::u32string> shownLines(const std::string& utf8) {
    // Starting with one line makes an empty text a box with one blank row.
    std::vector<std::u32string> lines(1);
    for (char32_t c : decode(utf8)) {
        if (c == U'\n') lines.emplace_back();
        else if (c == U'\t') lines.back() += U"    ";
        else if (c != U'\x01' && c != U'\x02' && c != U'\r') lines.back() += c;
    }
    return lines;
}

// Lines in a frame with the title in its top border; centred lines are centred.
std::vector<std::string> boxed(const std::u32string& title, const std::vector<std::u32string>& lines, bool centred) {
    // The 4 leaves room for a space and at least one border dash on each side of the title, which
    // also keeps the subtraction that centres it from wrapping. For a title of 5, inner is 9 and
    // the title starts at column 2.
    std::size_t inner = title.empty() ? 0 : title.size() + 4;
    for (const auto& line : lines) inner = std::max(inner, line.size() + 4);
    // Two columns for the sides; four rows for the borders and a blank row inside each.
    Grid grid(inner + 2, lines.size() + 4);
    grid.put(0, 0, framed(U'┌', std::u32string(inner, U'─'), inner, U'┐'));
    if (!title.empty()) grid.put(1 + (inner - title.size() - 2) / 2, 0, framed(U' ', title, title.size(), U' '));
    for (std::size_t y = 1; y < lines.size() + 3; ++y) grid.put(0, y, framed(U'│', U"", inner, U'│'));
    for (std::size_t i = 0; i < lines.size(); ++i)
        grid.put(1 + (centred ? (inner - lines[i].size()) / 2 : 2), i + 2, lines[i]);
    grid.put(0, lines.size() + 3, framed(U'└', std::u32string(inner, U'─'), inner, U'┘'));
    return grid.lines();
}

}  // namespace

std::vector<std::string> drawMessageBox(const std::string& title, const std::string& text) {
    return boxed(decode(title), shownLines(text), true);
}

std::vector<std::string> drawNoticeBox(const std::string& text) {
    return boxed(U"", shownLines(text), true);
}

std::vector<std::string> drawNotice(int32_t number, const std::string& text) {
    auto lines = drawNoticeBox(text);
    // Added after framing, so the hint stands below the box and does not widen it.
    lines.push_back("notice " + std::to_string(number) +
                    "; notice:N answers it: N is the answer it leaves in its answer variable");
    return lines;
}

std::vector<std::string> drawPickList(const std::string& title, const std::vector<PickEntry>& entries) {
    std::size_t keyWidth = 0;
    // Measured in bytes, which is never less than the decoded length, so the resize below pads a
    // key and never cuts it.
    for (const PickEntry& e : entries) keyWidth = std::max(keyWidth, e.key.size());
    std::vector<std::u32string> lines;
    for (const PickEntry& e : entries) {
        std::u32string line = decode(e.key);
        line.resize(keyWidth + 2, U' ');
        lines.push_back((e.marked ? U"> " : U"  ") + line + decode(e.text));
    }
    return boxed(decode(title), lines, false);
}

std::vector<std::string> drawDialog(const RunningDialog& d) {
    const DialogDef& def = *d.def;
    // The minimums keep w - 2 and h - 1 from wrapping below zero, as both are unsigned.
    const std::size_t w = std::max<std::size_t>(def.width, 4), h = std::max<std::size_t>(def.height, 2);
    Grid grid(w, h);
    grid.put(0, 0, framed(U'┌', std::u32string(w - 2, U'─'), w - 2, U'┐'));
    for (std::size_t y = 1; y + 1 < h; ++y) grid.put(0, y, framed(U'│', U"", w - 2, U'│'));
    grid.put(0, h - 1, framed(U'└', std::u32string(w - 2, U'─'), w - 2, U'┘'));
    const std::u32string name = decode(mazoviaToUtf8(def.title));
    const std::u32string title = framed(U' ', name, name.size(), U' ');
    // A title that would not fit between the corners is left out, not cut.
    if (title.size() + 2 <= w) grid.put((w - title.size()) / 2, 0, title);

    // fieldData runs parallel to def.items, so i indexes both; a field's entry must not be null.
    for (std::size_t i = 0; i < def.items.size(); ++i) {
        const DialogItem& item = def.items[i];
        if (item.isField()) {
            std::u32string value;
            if (item.isNumber()) {
                int16_t n;
                std::memcpy(&n, d.fieldData[i], sizeof n);
                const std::u32string digits = decode(std::to_string(n));
                // Right-aligns the number: with w 8 and value 42, four spaces go before the
                // digits. The comparison keeps the unsigned subtraction from wrapping in a narrow
                // field.
                value.assign(item.w > digits.size() + 2 ? item.w - 2 - digits.size() : 0, U' ');
                value.append(digits);
            } else {
                const char* text = reinterpret_cast<const char*>(d.fieldData[i]);
                // The length is bounded by maxLength, so a full field needs no terminator. Unlike
                // captions, tildes in the data stay visible.
                value = decode(mazoviaToUtf8(std::string(text, strnlen(text, item.maxLength))));
            }
            grid.put(item.x, item.y, framed(U'[', value, item.w > 2 ? item.w - 2u : 0u, U']'));
        } else if (item.kind == 0) {
            grid.put(item.x, item.y, framed(U'[', decode(shownCaption(item.caption)), item.w > 2 ? item.w - 2u : 0u, U']'));
        } else {
            grid.put(item.x, item.y, decode(shownCaption(item.caption)));
        }
    }
    return grid.lines();
}

}  // namespace sim
