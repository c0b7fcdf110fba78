#pragma once
// A list of entries in blocks of the host's memory (21281 resizes one, 21287 frees one): its
// entries, their count and the room for them change together, and only through this type.
// Entries are plain records, copied as bytes by the host when a block moves.
//
// The entries lie in chunks of a fixed number of entries (at most `chunkBytes`), so that no
// block is larger than that and a long list never copies itself: only its last chunk grows,
// by a step of a thirty-second of the list (at least `smallestStep` entries), which keeps the
// room beyond the entries within about 3% of them. The table of the chunks is a block of its
// own from the second chunk on; a list of one chunk asks for that one block only. A list may
// keep its first `Inline` entries in itself and asks the host for nothing while they suffice.
// Near the host's limit a refused block is asked for again, smaller: a growth with the
// smallest step, then with room for the one entry it needs; an exact block (resize(), the
// table of the chunks) once more with the exact need. A list gives up only when the host
// refuses the least it needs.
#include <compare>
#include <cstddef>
#include <exception>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "host.h"

namespace host {

// The most a block of a list takes.
inline constexpr int32_t chunkBytes = 1 << 20;
inline constexpr int32_t smallestStep = 50;

// Entries of a chunk: the largest power of two whose chunk fits `chunkBytes`.
constexpr int32_t chunkEntriesOf(std::size_t entryBytes) {
    int32_t entries = 1;
    while (static_cast<std::size_t>(entries) * 2 * entryBytes <= static_cast<std::size_t>(chunkBytes)) entries *= 2;
    return entries;
}

constexpr int chunkShiftOf(int32_t entries) {
    int shift = 0;
    while ((int32_t{1} << shift) < entries) ++shift;
    return shift;
}

template <class Entry, int32_t Inline = 0>
class HostList {
    static_assert(std::is_trivially_copyable_v<Entry>, "the host moves the block as bytes");

public:
    static constexpr int32_t chunkEntries = chunkEntriesOf(sizeof(Entry));
    static_assert(Inline >= 0 && Inline <= chunkEntries);

    HostList() = default;
    HostList(const HostList&) = delete;
    HostList& operator=(const HostList&) = delete;

    int32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    // False until the list first gets room, and again after release().
    bool hasRoom() const { return chunks_ > 0; }
    // True while the entries lie in the list itself.
    bool heldInline() const { return chunks_ == 1 && table_[0] == inline_; }
    Entry& operator[](int32_t i) const { return table_[i >> shift][i & (chunkEntries - 1)]; }

    // Room for exactly `entries` in an empty list, its earlier room given back first; false,
    // the list empty and without room, when the host has no memory or the size does not fit
    // the host's 32-bit sizes.
    bool resize(int64_t entries) {
        if (count_ != 0 || entries <= 0) return false;
        release();
        if (entries > std::numeric_limits<int32_t>::max()) return false;
        const auto wanted = static_cast<int32_t>(entries);
        while (capacity() < wanted) {
            const int32_t room = capacity();
            const int32_t step = wanted - room < chunkEntries ? wanted - room : chunkEntries;
            if (!addChunk(step) && !addChunk(step)) {
                release();
                return false;
            }
        }
        return true;
    }

    // Room for one entry more: the last chunk grows, or a new one is added. False (the list as
    // it was) when the host refuses.
    bool makeRoom() {
        if (count_ < capacity()) return true;
        if (count_ == std::numeric_limits<int32_t>::max()) return false;
        int32_t step = count_ / 32;
        if (step < smallestStep) step = smallestStep;
        if (chunks_ == 0 && Inline > 0) return addChunk(Inline);
        if (grow(step)) return true;
        if (step > smallestStep && grow(smallestStep)) return true;
        return grow(1);
    }

    // The place of the next entry (after makeRoom()), counted by added().
    Entry& next() const { return (*this)[count_]; }
    void added() { ++count_; }
    // Keeps the first `count` entries (at most the count); the room stays.
    void keepFirst(int32_t count) {
        if (count >= 0 && count < count_) count_ = count;
    }

    // Every block back to the host; the list is empty afterwards, also when the host raises.
    void release() {
        Entry* only = first_;
        Entry** const table = table_ == &first_ ? &only : table_;
        const int32_t chunks = chunks_;
        table_ = &first_;
        first_ = nullptr;
        chunks_ = count_ = lastCapacity_ = 0;
        tableCapacity_ = 1;
        // Given back once: the list is empty before the first block goes, and a block the host
        // raised on does not keep the others.
        std::exception_ptr raised;
        auto give = [&raised](void* block) {
            try {
                host::freeBlock(block);
            } catch (...) {
                if (!raised) raised = std::current_exception();
            }
        };
        for (int32_t i = 0; i < chunks; ++i)
            if (table[i] != inline_) give(table[i]);
        if (table != &only) give(table);
        if (raised) std::rethrow_exception(raised);
    }

    // Entries in order, for the standard algorithms.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Iterator() = default;
        Iterator(const HostList* list, int32_t at) : list_(list), at_(at) {}
        reference operator*() const { return (*list_)[at_]; }
        pointer operator->() const { return &(*list_)[at_]; }
        reference operator[](difference_type n) const { return (*list_)[static_cast<int32_t>(at_ + n)]; }
        Iterator& operator++() { return ++at_, *this; }
        Iterator operator++(int) { Iterator was = *this; ++at_; return was; }
        Iterator& operator--() { return --at_, *this; }
        Iterator operator--(int) { Iterator was = *this; --at_; return was; }
        Iterator& operator+=(difference_type n) { return at_ += static_cast<int32_t>(n), *this; }
        Iterator& operator-=(difference_type n) { return at_ -= static_cast<int32_t>(n), *this; }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }
        int32_t index() const { return at_; }

    private:
        const HostList* list_ = nullptr;
        int32_t at_ = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

private:
    static constexpr int shift = chunkShiftOf(chunkEntries);

    int32_t capacity() const { return chunks_ == 0 ? 0 : (chunks_ - 1) * chunkEntries + lastCapacity_; }

    // Room for `step` entries more: the last chunk grows, up to a whole chunk, or a new one is
    // added. False, the list as it was, when the host refuses.
    bool grow(int32_t step) {
        if (chunks_ > 0 && lastCapacity_ < chunkEntries) {
            const int32_t grown = chunkEntries - lastCapacity_ < step ? chunkEntries : lastCapacity_ + step;
            return growLastChunk(grown);
        }
        return addChunk(step < chunkEntries ? step : chunkEntries);
    }

    // The last chunk grown to `entries`; a chunk held inline moves into a block of the host.
    bool growLastChunk(int32_t entries) {
        Entry*& last = table_[chunks_ - 1];
        if (last == inline_) {
            Entry* block = nullptr;
            if (!resizeBlock(&block, entries)) return false;
            std::memcpy(static_cast<void*>(block), inline_, static_cast<std::size_t>(Inline) * sizeof(Entry));
            last = block;
        } else if (!resizeBlock(&last, entries)) {
            return false;
        }
        lastCapacity_ = entries;
        return true;
    }

    // A new last chunk of room for `entries` (the list itself holds the first when it can).
    bool addChunk(int32_t entries) {
        if (chunks_ == 0 && Inline > 0 && entries <= Inline) {
            first_ = inline_;
            chunks_ = 1;
            lastCapacity_ = Inline;
            return true;
        }
        if (chunks_ == tableCapacity_ && !growTable()) return false;
        Entry* block = nullptr;
        if (!resizeBlock(&block, entries)) return false;
        table_[chunks_++] = block;
        lastCapacity_ = entries;
        return true;
    }

    // Room in the table of chunks for twice as many, or when refused for one more; the first
    // chunk's place is the list's own.
    bool growTable() {
        const int64_t doubled = int64_t{tableCapacity_} * 2 < 4 ? 4 : int64_t{tableCapacity_} * 2;
        return growTable(doubled) || growTable(int64_t{tableCapacity_} + 1);
    }

    bool growTable(int64_t grown) {
        if (grown * static_cast<int64_t>(sizeof(Entry*)) > std::numeric_limits<int32_t>::max()) return false;
        if (table_ == &first_) {
            Entry** block = nullptr;
            if (host::resizeBlock(reinterpret_cast<void**>(&block), static_cast<int32_t>(grown * sizeof(Entry*))) == 0)
                return false;
            block[0] = first_;
            table_ = block;
        } else if (host::resizeBlock(reinterpret_cast<void**>(&table_), static_cast<int32_t>(grown * sizeof(Entry*))) ==
                   0) {
            return false;
        }
        tableCapacity_ = static_cast<int32_t>(grown);
        return true;
    }

    // One block of `entries` entries; false, the block as it was, when the host refuses.
    static bool resizeBlock(Entry** block, int32_t entries) {
        const int64_t bytes = int64_t{entries} * static_cast<int64_t>(sizeof(Entry));
        if (bytes > std::numeric_limits<int32_t>::max()) return false;
        return host::resizeBlock(reinterpret_cast<void**>(block), static_cast<int32_t>(bytes)) != 0;
    }

    Entry* first_ = nullptr;       // the first chunk while the list has no table block
    Entry** table_ = &first_;      // the chunks in order
    int32_t tableCapacity_ = 1;
    int32_t chunks_ = 0;
    int32_t lastCapacity_ = 0;     // room of the last chunk
    int32_t count_ = 0;
    // The first entries' room in the list itself (one byte when it has none).
    alignas(Entry) unsigned char inlineBytes_[Inline > 0 ? Inline * sizeof(Entry) : 1];
    Entry* const inline_ = Inline > 0 ? reinterpret_cast<Entry*>(inlineBytes_) : nullptr;
};

}  // namespace host
