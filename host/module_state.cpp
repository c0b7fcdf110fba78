/*
 * Holds the load's shared state and chains size mismatches through caller-owned entries.
 */
#include "module_state.h"

namespace host {

ModuleState moduleState;

void resetModuleState() { moduleState = {}; }

void SizeMismatchList::add(TableSizeCheck& entry) {
    // Relisting would cut off an entry's followers, or link the last to itself.
    for (TableSizeCheck* e = first; e; e = e->next)
        if (e == &entry) return;
    entry.next = nullptr;
    if (last) last->next = &entry;
    else first = &entry;
    last = &entry;
}

int32_t SizeMismatchList::count() const {
    int32_t n = 0;
    for (const TableSizeCheck* e = first; e; e = e->next) ++n;
    return n;
}

}  // namespace host
