#pragma once
// Growth of the report's work lists through the host's memory service (21281).
#include <cstddef>
#include <cstdint>

namespace exporting {

// Room for 50 entries, then 100, then twice as many each time: few copies however long
// the list grows.
int32_t nextCapacity(int32_t capacity);

// Resizes the block at *list to `entries` entries of `entrySize` bytes; false (the list as it
// was) when the host has no memory or the size does not fit the host's 32-bit sizes.
bool resizeList(void** list, int64_t entries, std::size_t entrySize);

// Grows the block at *list for more entries than `capacity`, and `capacity` with it: room for
// nextCapacity() entries, or when the host refuses that, room for 50 more. False (the list
// and `capacity` as they were) when the host refuses both.
bool growList(void** list, int32_t& capacity, std::size_t entrySize);

}  // namespace exporting
