#pragma once
// A list of entries in one block of the host's memory (21281 resizes it, 21287 frees it): its
// entries, their count and the room for them change together, and only through this type.
// Entries are plain records, copied as bytes by the host when the block moves.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "host.h"

namespace host {

// Room for 50 entries, then 100, then twice as many each time: few copies however long the
// list grows.
constexpr int32_t nextCapacity(int32_t capacity) {
    if (capacity < 100) return capacity + 50;
    if (capacity > std::numeric_limits<int32_t>::max() / 2) return std::numeric_limits<int32_t>::max();
    return capacity * 2;
}

template <class Entry>
class HostList {
    static_assert(std::is_trivially_copyable_v<Entry>, "the host moves the block as bytes");

public:
    HostList() = default;
    HostList(const HostList&) = delete;
    HostList& operator=(const HostList&) = delete;

    // Null until the list first gets room.
    Entry* data() const { return entries_; }
    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }
    Entry& operator[](int32_t i) const { return entries_[i]; }

    // Room for exactly `entries` (at least the count); false, the list as it was, when the host
    // has no memory or the size does not fit the host's 32-bit sizes.
    bool resize(int64_t entries) {
        const int64_t bytes = entries * static_cast<int64_t>(sizeof(Entry));
        if (entries < count_ || bytes > std::numeric_limits<int32_t>::max()) return false;
        if (host::resizeBlock(reinterpret_cast<void**>(&entries_), static_cast<int32_t>(bytes)) == 0) return false;
        capacity_ = static_cast<int32_t>(entries);
        return true;
    }

    // Room for one entry more: a full list grows to nextCapacity() entries, or when the host
    // refuses that, to 50 more. False (the list as it was) when the host refuses both.
    bool makeRoom() {
        if (count_ < capacity_) return true;
        const int32_t grown = nextCapacity(capacity_);
        if (grown > capacity_ && resize(grown)) return true;
        // A host short of room for the doubled list may still have it for the smallest step.
        const int32_t step = capacity_ > std::numeric_limits<int32_t>::max() - 50
                                 ? std::numeric_limits<int32_t>::max()
                                 : capacity_ + 50;
        return step > capacity_ && step < grown && resize(step);
    }

    // The place of the next entry (after makeRoom()), counted by added().
    Entry& next() const { return entries_[count_]; }
    void added() { ++count_; }
    // Keeps the first `count` entries (at most the count); the room stays.
    void keepFirst(int32_t count) {
        if (count >= 0 && count < count_) count_ = count;
    }

    // The block back to the host; the list is empty afterwards, also when the host raises.
    void release() {
        Entry* block = entries_;
        entries_ = nullptr;  // given back once
        count_ = capacity_ = 0;
        if (block) host::freeBlock(block);
    }

private:
    Entry* entries_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace host
