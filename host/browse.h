#pragma once
// One browse of a host table in this frame's storage: the block's last four bytes are zeroed
// before first use, a walk is ended (52281) and the block destroyed (50538) on every way out.
#include <cstdint>

#include "host_types.h"
#include "table_descriptor.h"

namespace host {

class Browse {
public:
    Browse();
    ~Browse();
    Browse(const Browse&) = delete;
    Browse& operator=(const Browse&) = delete;

    // Builds the key of browse `number` from `keyValue` (51425) and starts it (52278); false
    // when it did not start, and the walk is then empty.
    bool start(TableDescriptor* table, int32_t number, int32_t keyValue);
    // Starts a browse along an index from its beginning, without a key.
    bool startWithoutKey(TableDescriptor* table, int32_t number);
    // The next record into the table's buffer (52279); false at the end.
    bool next();
    // Ends the walk (52281), also one that did not start.
    void end();
    // The last answer of next().
    int32_t lastAnswer() const { return lastAnswer_; }

private:
    BrowseBlock block_{};
    unsigned char key_[264]{};
    bool open_ = false;
    int32_t lastAnswer_ = 0;
};

}  // namespace host
