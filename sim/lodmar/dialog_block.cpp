/*
 * Turns the plug-in's dialog block into a list of dialogs, and gives up with a reason at the first
 * length that does not fit. One reader walks the records of the block, and a second, limited to a
 * single record's body, walks that record's items. The first item of a body must be the header,
 * which gives the dialog its number, title and size. Items carry no length of their own, so each
 * one's size follows from its kind.
 */
#include "dialog_block.h"

#include <cstring>

namespace sim {

namespace {

// The block comes as a bare pointer, so its length word is the only bound there is; this cap is
// checked before anything past that word is read.
constexpr uint32_t largestBlock = 64 * 1024;

// The number reads and skip do not check bounds: the caller must ask has() first for the bytes it
// will take. Values are copied out with memcpy because items vary in length and may start at any
// offset.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    bool has(std::size_t n) const { return at_ + n <= size_; }
    uint16_t u16() {
        uint16_t v;
        std::memcpy(&v, data_ + at_, 2);
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t v;
        std::memcpy(&v, data_ + at_, 4);
        at_ += 4;
        return v;
    }
    void skip(std::size_t n) { at_ += n; }
    // A zero-terminated text within the reader's bounds.
    std::optional<std::string> text() {
        const void* end = std::memchr(data_ + at_, 0, size_ - at_);
        if (!end) return std::nullopt;
        std::string s(reinterpret_cast<const char*>(data_ + at_),
                      static_cast<const unsigned char*>(end) - (data_ + at_));
        // The extra one steps over the zero byte, so an empty text still moves the reader on by a
        // byte.
        at_ += s.size() + 1;
        return s;
    }
    std::size_t at() const { return at_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// An item takes at least 20 bytes: for buttons, texts and headers that is the whole fixed part,
// and the caption follows it. On failure the reader may stand in the middle of the item, so
// parsing cannot go on from there.
std::optional<DialogItem> readItem(Reader& r, std::string& error) {
    DialogItem item;
    if (!r.has(20)) {
        error = "an item runs past its dialog's body";
        return std::nullopt;
    }
    item.kind = r.u16();
    if (item.kind == 5) {
        // The kind's 2 bytes are already read. The 41 left are 30 common to both data kinds, then
        // 2 for the maximum length and 9 skipped in a text field.
        if (!r.has(43 - 2)) {
            error = "an input field runs past its dialog's body";
            return std::nullopt;
        }
        item.dataKind = r.u16();
        r.skip(2);  // 5
        item.id = static_cast<int16_t>(r.u16());
        item.flags = r.u16();
        item.hotKey = r.u16();
        item.x = r.u16(), item.y = r.u16(), item.w = r.u16(), item.h = r.u16();
        r.skip(4 + 8);
        if (item.dataKind == 0x0026) {
            item.maxLength = r.u16();
            r.skip(9);
        } else if (item.dataKind == 0x0028) {
            // A number field is 2 bytes longer than a text field: the check above leaves 11 bytes
            // assured here, and 13 are needed.
            if (!r.has(13)) {
                error = "a number field runs past its dialog's body";
                return std::nullopt;
            }
            r.skip(13);
        } else {
            error = "an input field of data kind " + std::to_string(item.dataKind);
            return std::nullopt;
        }
        return item;
    }
    // The layout of any other kind is not known here, so the start of the next item could not be
    // found.
    if (item.kind != 0xFFFF && item.kind != 0 && item.kind != 3) {
        error = "an item of kind " + std::to_string(item.kind);
        return std::nullopt;
    }
    item.id = static_cast<int16_t>(r.u16());
    item.flags = r.u16();
    item.hotKey = r.u16();
    item.x = r.u16(), item.y = r.u16(), item.w = r.u16(), item.h = r.u16();
    r.skip(4);
    auto caption = r.text();
    if (!caption) {
        error = "a caption without its zero byte inside the body";
        return std::nullopt;
    }
    item.caption = *caption;
    return item;
}

}  // namespace

// The pointer leads into the dialogs vector, so it holds only while the block lives and its list
// is unchanged. With duplicate numbers the first wins.
const DialogDef* DialogBlock::find(int32_t number) const {
    for (const DialogDef& d : dialogs)
        if (d.number == number) return &d;
    return nullptr;
}

std::optional<DialogBlock> parseDialogBlock(const unsigned char* block, std::string& error) {
    if (!block) {
        error = "no dialog block";
        return std::nullopt;
    }
    uint32_t length;
    std::memcpy(&length, block, 4);
    if (length > largestBlock) {
        error = "a length word of " + std::to_string(length);
        return std::nullopt;
    }
    DialogBlock parsed;
    Reader records(block + 4, length);
    // The length leaves out its own 4 bytes. A length of 0 gives a block with no dialogs, which is
    // not an error.
    while (records.at() < length) {
        if (!records.has(4)) {
            error = "a dialog record runs past the block's length word";
            return std::nullopt;
        }
        const uint16_t bodyLength = records.u16();
        const uint16_t itemCount = records.u16();
        if (!records.has(bodyLength)) {
            error = "a dialog body of " + std::to_string(bodyLength) + " bytes runs past the block's length word";
            return std::nullopt;
        }
        // A reader of its own keeps a faulty item from running on into the next record.
        Reader body(block + 4 + records.at(), bodyLength);
        records.skip(bodyLength);
        auto header = readItem(body, error);
        if (!header) return std::nullopt;
        if (header->kind != 0xFFFF) {
            error = "a dialog record that does not start with its header item";
            return std::nullopt;
        }
        DialogDef dialog{header->id, header->caption, header->w, header->h, {}};
        while (body.at() < bodyLength) {
            auto item = readItem(body, error);
            if (!item) return std::nullopt;
            dialog.items.push_back(*item);
        }
        // The item count leaves out the header. A header captioned "AB" and a button captioned
        // "OK" take 23 bytes each, so the record must say 46 bytes and 1 item.
        if (body.at() != bodyLength || dialog.items.size() != itemCount) {
            error = "dialog " + std::to_string(dialog.number) + " gives " + std::to_string(itemCount) +
                    " items in " + std::to_string(bodyLength) + " bytes, its items say " +
                    std::to_string(dialog.items.size()) + " in " + std::to_string(body.at());
            return std::nullopt;
        }
        parsed.dialogs.push_back(std::move(dialog));
    }
    return parsed;
}

}  // namespace sim
