/*
 * Opens host tables and prepares them only once all descriptors are in; the single-table form
 * delegates to the array form.
 */
#include "tables.h"

#include "host.h"
#include "table_descriptor.h"

namespace host {

bool openPrepared(const TableInfo* const* tables, TableDescriptor** opened, std::size_t count) {
    // No early stop at a null, so every slot gets its answer.
    for (std::size_t i = 0; i < count; ++i) opened[i] = host::openTable(tables[i]->number);
    for (std::size_t i = 0; i < count; ++i)
        if (!opened[i]) return false;
    for (std::size_t i = 0; i < count; ++i) host::prepareTable(opened[i], prepareMode);
    return true;
}

TableDescriptor* openPrepared(const TableInfo& table) {
    const TableInfo* const tables[] = {&table};
    TableDescriptor* opened = nullptr;
    return openPrepared(tables, &opened, 1) ? opened : nullptr;
}

}  // namespace host
