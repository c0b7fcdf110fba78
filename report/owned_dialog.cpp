#include "owned_dialog.h"

#include "dialog_resources.h"
#include "plugin/entry_guard.h"
#include "report_object.h"

namespace report {

namespace {

class EventBinderScope {
public:
    EventBinderScope(CExportWZDorv& owner, host::Slot dispatch) {
        object_ = host::constructEventBinder(&storage_, &owner, host::address(dispatch));
    }
    ~EventBinderScope() {
        plugin::releaseQuietly([this] { host::destroyEventBinder(&storage_); });
    }
    EventBinderScope(const EventBinderScope&) = delete;
    EventBinderScope& operator=(const EventBinderScope&) = delete;

    // The binder's second operation, a member function, answers the route.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall types a member of the host's class
    void* route() const {
        using Operation = void*(HOST_MEMBER_CALL*)(void* self);
        const auto* table = *static_cast<const void* const* const*>(object_);
        return reinterpret_cast<Operation>(const_cast<void*>(table[1]))(object_);
    }
#pragma GCC diagnostic pop

private:
    host::EventBinder storage_{};
    void* object_ = nullptr;
};

}  // namespace

int16_t runOwnedDialog(CExportWZDorv& owner, int32_t number, void* data, host::Slot dispatch) {
    EventBinderScope binder(owner, dispatch);
    return host::runOwnedDialog(&owner, dialogResources(), number, data, binder.route());
}

}  // namespace report
