#pragma once
// The host's descriptor of one table, as host function 52256 answers it. Only the fields the
// plug-in reads or writes are named; the rest belongs to the host.
#include <cstddef>
#include <cstdint>

#include "host_types.h"

namespace host {

#pragma pack(push, 1)
struct TableDescriptor {
    unsigned char hostData0[6];
    int16_t recordSize;         // @6
    unsigned char* record;      // @8: the table's current-record buffer
    unsigned char hostData12[92];
    RecordHook recordHook;      // @104: called by the host for the table's record events
};
#pragma pack(pop)

static_assert(offsetof(TableDescriptor, recordSize) == 6);
static_assert(offsetof(TableDescriptor, record) == 8);
static_assert(offsetof(TableDescriptor, recordHook) == 104);
static_assert(sizeof(TableDescriptor) == 108);

}  // namespace host
