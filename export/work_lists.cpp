/*
 * Enlarges lists held in host memory: growList picks a larger capacity, resizeList checks its byte
 * size and asks the host, and the capacity changes only after the host has agreed.
 */
#include "work_lists.h"

#include <limits>

#include "host/host.h"

namespace exporting {

int32_t nextCapacity(int32_t capacity) {
    if (capacity < 100) return capacity + 50;
    // Doubling from here on would overflow.
    if (capacity > std::numeric_limits<int32_t>::max() / 2) return std::numeric_limits<int32_t>::max();
    return capacity * 2;
}

bool resizeList(void** list, int64_t entries, std::size_t entrySize) {
    // Multiplied in 64 bits, so a size beyond the host's limit is refused below instead of
    // wrapping.
    const int64_t bytes = entries * static_cast<int64_t>(entrySize);
    if (entries < 0 || bytes > std::numeric_limits<int32_t>::max()) return false;
    return host::resizeBlock(list, static_cast<int32_t>(bytes)) != 0;
}

bool growList(void** list, int32_t& capacity, std::size_t entrySize) {
    const int32_t grown = nextCapacity(capacity);
    if (grown > capacity && resizeList(list, grown, entrySize)) {
        capacity = grown;
        return true;
    }
    // A host short of room for the doubled list may still have it for the smallest step.
    const int32_t step = capacity > std::numeric_limits<int32_t>::max() - 50 ? std::numeric_limits<int32_t>::max()
                                                                             : capacity + 50;
    // Skipped when the first try was already this step: from 50 both give 100.
    if (step > capacity && step < grown && resizeList(list, step, entrySize)) {
        capacity = step;
        return true;
    }
    return false;
}

}  // namespace exporting
