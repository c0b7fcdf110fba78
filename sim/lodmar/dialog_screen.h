#pragma once
// What the host puts on the screen, as text lines (UTF-8): a running dialog (border and
// title, captions at their column and row without tildes and attribute bytes, fields with
// their current data), a message box, a notice and a pick list.
#include <cstdint>
#include <string>
#include <vector>

#include "dialog_block.h"

namespace sim {

struct RunningDialog {
    const DialogDef* def = nullptr;
    void* owner = nullptr;      // null: run without an owner, no handler
    void* dispatch = nullptr;   // the binder's dispatch entry
    std::vector<unsigned char*> fieldData;             // per item; null for non-fields
    std::vector<std::vector<unsigned char>> ownData;   // field data the host holds itself
};

// A caption as it shows, UTF-8: no tildes, no attribute bytes (1, 2, 5).
std::string shownCaption(const std::string& mazovia);

// The dialog as text lines, UTF-8.
std::vector<std::string> drawDialog(const RunningDialog& dialog);

// A message box: the title in its frame, the text's lines centred, a tab as four spaces;
// the in-line attribute bytes 1 and 2 do not show. Texts UTF-8.
std::vector<std::string> drawMessageBox(const std::string& title, const std::string& text);

// A host notice: its text in an untitled frame (drawNoticeBox), and its number with the key
// that answers it.
std::vector<std::string> drawNoticeBox(const std::string& text);
std::vector<std::string> drawNotice(int32_t number, const std::string& text);

// A pick list: each entry after the key that picks it; the entry the list starts at marked.
struct PickEntry {
    std::string key;   // "pick:1"
    std::string text;  // UTF-8
    bool marked = false;
};
std::vector<std::string> drawPickList(const std::string& title, const std::vector<PickEntry>& entries);

}  // namespace sim
