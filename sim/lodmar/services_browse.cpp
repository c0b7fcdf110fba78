// Browses of the host's tables: 803 (WZ documents) and 811 (all documents) over table 44 in
// ascending key; 804 (lines of a document) over 45; 984 (links of a document) over 201;
// 6 and 198 (counterparties by id, by symbol) over 35.
#include <cstring>

#include "services.h"
#include "world.h"

namespace sim {

namespace {

// The browse key buffer (264 bytes) as 51425 fills it.
struct KeyLayout {
    uint32_t mark;
    int32_t browse;
    int32_t value;
};
constexpr uint32_t keyMark = 0x5945424B;  // "KBEY"
constexpr std::size_t blockFlag = 188;     // the caller zeroes these four bytes before first use
constexpr uint32_t blockMark = 0x53575242; // "BRWS"


uint32_t flagOf(BrowseBlock* block) {
    uint32_t flag;
    std::memcpy(&flag, block->bytes + blockFlag, sizeof flag);
    return flag;
}

Browse* browseOf(BrowseBlock* block, const char* when) {
    auto& browses = store().browses;
    auto it = browses.find(block);
    if (it == browses.end() || flagOf(block) != blockMark) {
        fault("browse block that no browse started", when);
        return nullptr;
    }
    return it->second.get();
}

// The table each browse reads, and the records it yields for a key value.
bool recordsOf(int32_t browse, int32_t key, Browse& b) {
    TableStore& stored = store();
    const TableData& d = stored.data;
    auto add = [&](const std::vector<Record>& records) {
        for (const Record& r : records) b.records.push_back(&r);
    };
    switch (browse) {
    case 803:
    case 811:
        b.table = findTable(44);
        for (std::size_t i = 0; i < d.documents.size(); ++i)
            if (browse == 811 || d.documentTypes[i] == "WZ") b.records.push_back(&d.documents[i]);
        return true;
    case 804:
        b.table = findTable(45);
        if (auto it = d.lines.find(key); it != d.lines.end()) add(it->second);
        return true;
    case 984:
        b.table = findTable(201);
        if (auto it = d.links.find(key); it != d.links.end()) add(it->second);
        return true;
    case 6:
        b.table = findTable(35);
        add(d.counterpartiesById);
        return true;
    case 198:
        b.table = findTable(35);
        add(d.counterpartiesBySymbol);
        return true;
    default:
        return false;
    }
}

}  // namespace

// 51425: build the search key of a browse from a value.
void Service<51425>::call(int32_t browse, int32_t, void* keyBuffer, int32_t value) {
    const KeyLayout key{keyMark, browse, value};
    std::memcpy(keyBuffer, &key, sizeof key);
}

// 52278: start a browse in the caller's block; nonzero when started.
int32_t Service<52278>::call(BrowseBlock* block, TableDescriptor* table, int32_t browse,
                             void* keyBuffer, int32_t, int32_t) {
    TableStore& stored = store();
    const uint32_t flag = flagOf(block);
    if (flag != 0 && flag != blockMark) {
        fault("browse block not zeroed before its first use", "browse start");
        return 0;
    }
    int32_t value = 0;
    if (keyBuffer) {
        KeyLayout key;
        std::memcpy(&key, keyBuffer, sizeof key);
        if (key.mark != keyMark || key.browse != browse) {
            fault("browse " + std::to_string(browse) + " started with a key not built for it", "browse start");
            return 0;
        }
        value = key.value;
    }
    auto fresh = std::make_unique<Browse>();
    if (!recordsOf(browse, value, *fresh)) {
        fault("no browse " + std::to_string(browse) + " in this host", "browse start");
        return 0;
    }
    if (!fresh->table || reinterpret_cast<TableDescriptor*>(fresh->table->descriptor) != table) {
        fault("browse " + std::to_string(browse) + " started over another table", "browse start");
        return 0;
    }
    fresh->ended = false;
    stored.browses[block] = std::move(fresh);
    std::memcpy(block->bytes + blockFlag, &blockMark, sizeof blockMark);
    return 1;
}

// 52279: the next record into the table's buffer: 1, or 0 at the end.
int32_t Service<52279>::call(BrowseBlock* block) {
    Browse* b = browseOf(block, "browse next");
    if (!b || b->ended || b->next >= b->records.size()) return 0;
    placeRecord(*b->table, *b->records[b->next++]);
    return 1;
}

// 52281: end a browse; the block may start another one.
void Service<52281>::call(BrowseBlock* block) {
    // Ending a browse that did not start is allowed: the walk was simply empty.
    auto& browses = store().browses;
    if (auto it = browses.find(block); it != browses.end()) it->second->ended = true;
}

// 50538: destroy a browse block.
void Service<50538>::call(BrowseBlock* block) {
    store().browses.erase(block);
    std::memset(block->bytes + blockFlag, 0, 4);
}

}  // namespace sim
