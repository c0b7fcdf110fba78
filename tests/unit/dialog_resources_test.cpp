// The dialog resource block read by the format's own rules and compared with an independent
// description of the three dialogs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "report/dialog_resources.h"
#include "report/order_number_text.h"
#include "report/report_options.h"
#include "sim/replay/plugin_buffers.h"
#include "support/context.h"

namespace {

// The replaying host bounds what it writes into the dialogs' data by its own copy of their
// rooms: the plug-in's sizes are the ones it holds.
static_assert(replay::dialogData[0].dialog == report::reportDialogNumber &&
              replay::dialogData[0].size == sizeof(report::ReportOptions));
static_assert(replay::dialogData[1].dialog == report::orderNumberDialogNumber &&
              replay::dialogData[1].size == sizeof(report::OrderNumberText));
// No field of the three dialogs takes more than the order number's 40 characters, so that dialog's
// data sets the widest control.
static_assert(replay::widestControlData == sizeof(report::OrderNumberText));

// One item of either layout. What a layout lacks keeps its default: a field has no caption, and
// the last four words stay 0 unless the field's data kind is 0x26. length is the item's size in
// the block, by which the walks step to the next item.
struct ParsedItem {
    uint16_t kind;
    int16_t id;
    uint16_t flags, hotKey, x, y, w, h;
    std::string caption;  // Mazovia bytes
    uint16_t dataKind = 0, maxLength = 0, fieldFlags = 0, value = 0;
    std::size_t length = 0;
};

// Low byte first: 0x03 0x41 gives 0x4103, which is 16643. Read byte by byte because items have odd
// lengths (43, 45) and their words may lie at odd addresses.
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Kind 5, an input field, has a data kind and a further word before its id, so the words they
// share lie 4 bytes later than in the other kinds. The dialog's header item has the layout of the
// other kinds and is read here too.
ParsedItem parseItem(const unsigned char* p) {
    ParsedItem item{};
    item.kind = u16(p);
    if (item.kind == 5) {
        item.dataKind = u16(p + 2);
        item.id = static_cast<int16_t>(u16(p + 6));
        item.flags = u16(p + 8), item.hotKey = u16(p + 10);
        item.x = u16(p + 12), item.y = u16(p + 14), item.w = u16(p + 16), item.h = u16(p + 18);
        if (item.dataKind == 0x26) {
            item.maxLength = u16(p + 32), item.fieldFlags = u16(p + 34), item.value = u16(p + 36);
            item.length = 43;
        } else {
            // Any data kind but 0x26 is taken to be this long; FieldsHoldTheirFixedWords checks
            // that 0x28 is the only other one.
            item.length = 45;
        }
        return item;
    }
    item.id = static_cast<int16_t>(u16(p + 2));
    item.flags = u16(p + 4), item.hotKey = u16(p + 6);
    item.x = u16(p + 8), item.y = u16(p + 10), item.w = u16(p + 12), item.h = u16(p + 14);
    item.caption = reinterpret_cast<const char*>(p + 20);
    // The caption runs to its zero byte, which counts too: "Anuluj" gives 20 + 6 + 1 = 27 bytes.
    item.length = 20 + item.caption.size() + 1;
    return item;
}

// itemCount is the number stored in the record and items are those found by walking it, so that a
// test can compare the two. Neither counts the header.
struct ParsedDialog {
    std::size_t recordLength;
    uint16_t itemCount;
    ParsedItem header;
    std::vector<ParsedItem> items;
};

// The block is a 4-byte length that does not count itself, then the records. Each record is a body
// length, an item count, the header item and the items. The order number dialog's body is 40
// (header) + 29 + 43 + 29 + 27 = 168 bytes, so its record takes 172.
std::vector<ParsedDialog> parseBlock(const unsigned char* block, uint32_t& lengthWord) {
    std::memcpy(&lengthWord, block, 4);
    std::vector<ParsedDialog> dialogs;
    std::size_t at = 4;
    while (at < 4 + lengthWord) {
        ParsedDialog d{};
        const uint16_t body = u16(block + at);
        d.itemCount = u16(block + at + 2);
        d.recordLength = 4u + body;
        std::size_t in = at + 4;
        d.header = parseItem(block + in);
        in += d.header.length;
        // Goes by the body's length and not by itemCount, so that a wrong count shows up as a
        // difference and does not steer the reading.
        while (in < at + 4 + body) {
            d.items.push_back(parseItem(block + in));
            in += d.items.back().length;
        }
        EXPECT_EQ(in, at + 4 + body) << "items overrun the body of dialog " << d.header.id;
        dialogs.push_back(d);
        // Steps by the stored length, not by where the items ended, so a fault within one record
        // does not shift the start of the next.
        at += d.recordLength;
    }
    EXPECT_EQ(at, 4 + lengthWord);
    return dialogs;
}

// Kind, id, flags, hot key, x, y, w, h and caption (Mazovia) of every item but the fields.
struct Expected {
    uint16_t kind;
    int16_t id;
    uint16_t flags, hotKey, x, y, w, h;
    const char* caption;
};

// where is printed with each failure, since the same checks run for many items.
void expectItem(const ParsedItem& item, const Expected& e, const std::string& where) {
    CONTEXT(where);
    EXPECT_EQ(item.kind, e.kind);
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.flags, e.flags);
    EXPECT_EQ(item.hotKey, e.hotKey);
    EXPECT_EQ(item.x, e.x);
    EXPECT_EQ(item.y, e.y);
    EXPECT_EQ(item.w, e.w);
    EXPECT_EQ(item.h, e.h);
    // parseItem reads no caption for a field; the "" in the tables only fills the place.
    if (e.kind != 5) {
        EXPECT_EQ(item.caption, e.caption);
    }
}

TEST(DialogResources, BlockHoldsThreeRecordsOfTheGivenLengths) {
    uint32_t lengthWord = 0;
    const auto dialogs = parseBlock(report::dialogResources(), lengthWord);
    // The three record lengths below add up to it: 413 + 172 + 635 = 1220.
    EXPECT_EQ(lengthWord, 1220u);
    // Ends the test on a wrong count, since the loop below indexes three dialogs.
    ASSERT_EQ(dialogs.size(), 3u);
    const int numbers[] = {20064, 20033, 20063};
    const std::size_t lengths[] = {413, 172, 635};
    const std::size_t counts[] = {10, 4, 19};
    for (int i = 0; i < 3; ++i) {
        CONTEXT(numbers[i]);
        EXPECT_EQ(dialogs[i].header.kind, 0xFFFF);
        EXPECT_EQ(dialogs[i].header.id, numbers[i]);
        EXPECT_EQ(dialogs[i].recordLength, lengths[i]);
        EXPECT_EQ(dialogs[i].itemCount, counts[i]);
        EXPECT_EQ(dialogs[i].items.size(), counts[i]);
    }
}

// Every input field's fixed words, as the host's dialog services read them: 5 at offset 4,
// twelve zero bytes from offset 20, and the fixed words of its data-kind part.
TEST(DialogResources, FieldsHoldTheirFixedWords) {
    // Walks the raw bytes, because ParsedItem does not keep the fixed words. parseItem serves only
    // to give each item's length.
    const unsigned char* block = report::dialogResources();
    uint32_t lengthWord = 0;
    std::memcpy(&lengthWord, block, 4);
    int fields = 0;
    for (std::size_t at = 4; at < 4 + lengthWord; at += 4u + u16(block + at)) {
        const std::size_t end = at + 4 + u16(block + at);
        std::size_t in = at + 4 + parseItem(block + at + 4).length;  // after the header item
        for (; in < end; in += parseItem(block + in).length) {
            const unsigned char* p = block + in;
            if (u16(p) != 5) continue;
            ++fields;
            CONTEXT("field " + std::to_string(static_cast<int16_t>(u16(p + 6))) + " at " + std::to_string(in));
            EXPECT_EQ(u16(p + 4), 5);
            for (int i = 20; i < 32; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
            if (u16(p + 2) == 0x26) {
                EXPECT_EQ(u16(p + 38), u16(p + 32));  // shown length: the maximum length
                EXPECT_EQ(u16(p + 40), 1);
                EXPECT_EQ(p[42], 0);
            } else {
                // An assertion and not an expectation: with another data kind the item's length
                // would be a guess, and so would every offset after it.
                ASSERT_EQ(u16(p + 2), 0x28);
                EXPECT_EQ(u16(p + 32), 6);
                EXPECT_EQ(u16(p + 34), 1);
                for (int i = 36; i < 40; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
                EXPECT_EQ(u16(p + 40), 0);
                EXPECT_EQ(u16(p + 42), 99);
                EXPECT_EQ(p[44], 0);
            }
        }
    }
    // The total also shows that the walk reached the fields; a walk that found none would
    // otherwise pass.
    EXPECT_EQ(fields, 4 + 1 + 6);  // report dialog 4, order number 1, settings 6
}

TEST(DialogResources, ReportDialogMatchesItsDescription) {
    uint32_t lengthWord = 0;
    const auto d = parseBlock(report::dialogResources(), lengthWord)[0];
    EXPECT_EQ(d.header.caption, "Dane dodatkowe");
    EXPECT_EQ(d.header.w, 59);
    EXPECT_EQ(d.header.h, 9);
    // Captions are split after an escape where a hex digit follows, since "\x02F2" would be read
    // as one long escape. Where a label marks a letter with "~", its hot key is that letter's
    // code: 0x4F is the O of "Okres ~O~d:".
    const Expected items[] = {
        {3, -1, 0, 0x004F, 3, 2, 9, 1, "Okres ~O~d:"},
        {5, 16643, 0x0500, 0, 13, 2, 13, 1, ""},
        {3, -1, 0, 0x0044, 27, 2, 9, 1, "Okres ~D~o:"},
        {5, 16644, 0x0500, 0, 37, 2, 13, 1, ""},
        {3, 15360, 0, 0, 3, 4, 17, 1, "\x02" "F2\x01 Mag. \xA6r\xA2" "d\x92owy"},
        {5, 16641, 0x0520, 0, 20, 4, 6, 1, ""},
        {5, 16642, 0x0002, 0, 27, 4, 18, 1, ""},
        {0, 15872, 0x0180, 0x3E00, 46, 4, 10, 1, "\x05" "F4\x01 Lista"},
        {0, 20481, 0x0004, 0x8600, 15, 6, 8, 1, "\x05" "F12\x01 OK"},
        {0, 16392, 0x0100, 0x8500, 27, 6, 16, 1, "\x05" "F11\x01 Ustawienia"},
    };
    // Must end the test on a mismatch, as the loop below indexes both lists by the same number.
    ASSERT_EQ(d.items.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) expectItem(d.items[i], items[i], "item " + std::to_string(i + 1));
    EXPECT_EQ(d.items[1].fieldFlags, 0x0208);
    EXPECT_EQ(d.items[1].value, 2);
    EXPECT_EQ(d.items[6].fieldFlags, 0x0088);
    EXPECT_EQ(d.items[6].value, 0);
}

// The dialog's data is taken as one run of bytes: each field starts where the one before it ended,
// in item order. A change to the options' members or to the order of the fields has to keep the
// two in step.
TEST(DialogResources, ReportDialogFieldsCoverTheFirst37BytesOfTheOptions) {
    uint32_t lengthWord = 0;
    const auto d = parseBlock(report::dialogResources(), lengthWord)[0];
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset, size
    std::size_t offset = 0;
    for (const ParsedItem& item : d.items) {
        if (item.kind != 5) continue;
        // Data kind 0x28 takes a 2-byte number; a text takes its maximum length and a terminator,
        // so 16 characters need 17 bytes.
        const std::size_t size = item.dataKind == 0x28 ? 2 : item.maxLength + 1u;
        spans.emplace_back(offset, size);
        offset += size;
    }
    using report::ReportOptions;
    // Offsets and sizes are compared one by one, because two errors that cancel out would leave
    // the total right.
    EXPECT_EQ(spans, (std::vector<std::pair<std::size_t, std::size_t>>{
                         {offsetof(ReportOptions, periodFrom), sizeof(ReportOptions::periodFrom)},
                         {offsetof(ReportOptions, periodTo), sizeof(ReportOptions::periodTo)},
                         {offsetof(ReportOptions, sourceWarehouse), sizeof(ReportOptions::sourceWarehouse)},
                         {offsetof(ReportOptions, sourceWarehouseName), sizeof(ReportOptions::sourceWarehouseName)}}));
    EXPECT_EQ(offset, 37u);
}

TEST(DialogResources, OrderNumberDialogMatchesItsDescription) {
    uint32_t lengthWord = 0;
    const auto d = parseBlock(report::dialogResources(), lengthWord)[1];
    EXPECT_EQ(d.header.caption, "Podaj nr zam\xA2wienia");
    EXPECT_EQ(d.header.w, 46);
    EXPECT_EQ(d.header.h, 8);
    // An id of -1 is stored as 0xFFFF, which parseItem's signed cast turns back. The hot key
    // 0x001B of "Anuluj" is the Escape character.
    const Expected items[] = {
        {3, -1, 0, 0, 3, 2, 9, 1, "Nr zam.:"},
        {5, -1, 0x0400, 0, 3, 3, 40, 1, ""},
        {0, 20481, 0x0004, 0x8600, 12, 5, 8, 1, "\x05" "F12\x01 OK"},
        {0, 20482, 0x0100, 0x001B, 24, 5, 8, 1, "Anuluj"},
    };
    ASSERT_EQ(d.items.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) expectItem(d.items[i], items[i], "item " + std::to_string(i + 1));
    // parseItem fills this only for data kind 0x26, so the 40 also shows that the field is a text.
    EXPECT_EQ(d.items[1].maxLength, 40);
    EXPECT_EQ(d.items[1].fieldFlags, 0x0008);
}

TEST(DialogResources, SettingsDialogMatchesItsDescription) {
    uint32_t lengthWord = 0;
    const auto d = parseBlock(report::dialogResources(), lengthWord)[2];
    EXPECT_EQ(d.header.caption, "Dane dodatkowe");
    EXPECT_EQ(d.header.w, 61);
    EXPECT_EQ(d.header.h, 9);
    // One warehouse or contractor choice of the settings: three items in a row, of which the field
    // and its button share the row.
    struct Group {
        uint16_t row;
        int16_t field;
        uint16_t fieldX;
        int16_t button;
        uint16_t buttonX;
        const char* caption;
    };
    const Group groups[] = {
        {2, 16642, 14, 15360, 3, "\x05" "F2\x01 Mag."},  {2, 16645, 42, 15616, 31, "\x05" "F3\x01 Kont."},
        {3, 16643, 14, 15872, 3, "\x05" "F4\x01 Mag."},  {3, 16646, 42, 16128, 31, "\x05" "F5\x01 Kont."},
        {4, 16644, 14, 16384, 3, "\x05" "F6\x01 Mag."},  {4, 16647, 42, 16640, 31, "\x05" "F7\x01 Kont."},
    };
    // Six groups of three items and the OK button: 6 * 3 + 1.
    ASSERT_EQ(d.items.size(), 19u);
    // Group g starts at item g * 3, so the last one (g = 5) takes items 15 to 17 and leaves 18 for
    // OK.
    for (std::size_t g = 0; g < 6; ++g) {
        const Group& e = groups[g];
        const std::string where = "group " + std::to_string(g + 1);
        expectItem(d.items[g * 3], {3, -1, 0x0800, 0, 1, 1, 1, 1, ""}, where + " empty text");
        expectItem(d.items[g * 3 + 1], {5, e.field, 0x0002, 0, e.fieldX, e.row, 16, 1, ""}, where + " field");
        // Each of these buttons has its own id as its hot key: 15360 is 0x3C00 in both places. The
        // ids are positive, so the cast keeps their value.
        expectItem(d.items[g * 3 + 2], {0, e.button, 0x0180, static_cast<uint16_t>(e.button), e.buttonX, e.row, 10, 1, e.caption},
                   where + " button");
        EXPECT_EQ(d.items[g * 3 + 1].maxLength, 16);
        EXPECT_EQ(d.items[g * 3 + 1].fieldFlags, 0x0088);
    }
    // Its OK button differs from the other two in its flags.
    expectItem(d.items[18], {0, 20481, 0x8004, 0x8600, 26, 6, 8, 1, "\x05" "F12\x01 OK"}, "OK");
}

}  // namespace
