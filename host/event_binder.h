#pragma once
// The host's event binder in this frame's storage (20972), destroyed (20973) on every way out:
// it routes a running dialog's events to its owner's handler, the dispatch entry bound in
// `dispatch` (20936: the report dialog's, 20928: the settings dialog's).
#include "host.h"

namespace host {

class EventBinderScope {
public:
    EventBinderScope(void* owner, Slot dispatch);
    ~EventBinderScope();
    EventBinderScope(const EventBinderScope&) = delete;
    EventBinderScope& operator=(const EventBinderScope&) = delete;

    // The route the host's dialog service takes: the binder's second operation answers it.
    void* route() const;

private:
    EventBinder storage_{};
    void* object_ = nullptr;
};

}  // namespace host
