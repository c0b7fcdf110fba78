#pragma once
// The plug-in's dialog resource block, read as the host reads it: the length word, then
// dialog records of a body length and an item count, each a header item and its items.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct DialogItem {
    uint16_t kind = 0;        // 0xFFFF header, 0 button, 3 text, 5 input field
    int16_t id = -1;
    uint16_t flags = 0;
    uint16_t hotKey = 0;
    uint16_t x = 0, y = 0, w = 0, h = 0;
    std::string caption;      // Mazovia, attribute bytes and tildes included
    uint16_t dataKind = 0;    // fields: 0x0026 text, 0x0028 number
    uint16_t maxLength = 0;   // text fields
    bool isField() const { return kind == 5; }
    bool isNumber() const { return isField() && dataKind == 0x0028; }
    // Bytes of the field's data in the dialog's data record.
    std::size_t dataSize() const { return isNumber() ? 2 : static_cast<std::size_t>(maxLength) + 1; }
};

struct DialogDef {
    int16_t number = 0;
    std::string title;
    uint16_t width = 0, height = 0;
    std::vector<DialogItem> items;  // without the header item
};

struct DialogBlock {
    std::vector<DialogDef> dialogs;
    const DialogDef* find(int32_t number) const;
};

// The block's dialogs, or nothing with the reason in `error` when its lengths disagree.
std::optional<DialogBlock> parseDialogBlock(const unsigned char* block, std::string& error);

}  // namespace sim
