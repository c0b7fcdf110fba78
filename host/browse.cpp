/*
 * Runs one host browse at a time on a block the object owns; open_ records whether the destructor
 * still has to end it.
 */
#include "browse.h"

#include "entry_guard.h"
#include "host.h"

namespace host {

Browse::Browse() {}

Browse::~Browse() {
    if (open_) releaseQuietly([this] { host::browseEnd(&block_); });
    releaseQuietly([this] { host::destroyBrowse(&block_); });
}

bool Browse::start(TableDescriptor* table, int32_t number, int32_t keyValue) {
    host::browseKey(number, 0, key_, keyValue);
    open_ = host::browseStart(&block_, table, number, key_, 0, 0) != 0;
    return open_;
}

bool Browse::startWithoutKey(TableDescriptor* table, int32_t number) {
    open_ = host::browseStart(&block_, table, number, nullptr, 0, 0) != 0;
    return open_;
}

bool Browse::next() {
    // Without an open browse the host is not asked, and lastAnswer_ keeps its earlier value.
    if (!open_) return false;
    lastAnswer_ = host::browseNext(&block_);
    return lastAnswer_ == 1;
}

void Browse::end() {
    host::browseEnd(&block_);
    open_ = false;
}

}  // namespace host
