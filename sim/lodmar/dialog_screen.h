#pragma once
// A running dialog and its drawing: border and title, captions at their column and row
// without tildes and attribute bytes, fields with their current data.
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

// The dialog as text lines, UTF-8.
std::vector<std::string> drawDialog(const RunningDialog& dialog);

}  // namespace sim
