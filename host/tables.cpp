/*
 * Opens host tables in one pass and prepares them in a later one; a single table goes through as a
 * list of one.
 */
#include "tables.h"

#include "host.h"
#include "table_descriptor.h"

namespace host {

bool openPrepared(std::initializer_list<TableToOpen> tables) {
    for (const TableToOpen& t : tables) t.opened = host::openTable(t.table.number);
    // Tested only after every open, so pointers past a missing table are set too.
    for (const TableToOpen& t : tables)
        if (!t.opened) return false;
    for (const TableToOpen& t : tables) host::prepareTable(t.opened, prepareMode);
    return true;
}

TableDescriptor* openPrepared(const TableInfo& table) {
    TableDescriptor* opened = nullptr;
    // The list entry refers to the local, so the call fills it.
    return openPrepared({{table, opened}}) ? opened : nullptr;
}

}  // namespace host
