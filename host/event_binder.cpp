#include "event_binder.h"

#include "entry_guard.h"

namespace host {

EventBinderScope::EventBinderScope(void* owner, Slot dispatch) {
    object_ = host::constructEventBinder(&storage_, owner, address(dispatch));
}

EventBinderScope::~EventBinderScope() {
    releaseQuietly([this] { host::destroyEventBinder(&storage_); });
}

// The binder's operation is a member function of the host's class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall types a member of the host's class
void* EventBinderScope::route() const {
    using Operation = void*(HOST_MEMBER_CALL*)(void* self);
    const auto* table = *static_cast<const void* const* const*>(object_);
    const auto operation = reinterpret_cast<Operation>(const_cast<void*>(table[1]));
    return HOST_CALL_THROUGH(0, "binderRoute", operation, object_);
}
#pragma GCC diagnostic pop

}  // namespace host
