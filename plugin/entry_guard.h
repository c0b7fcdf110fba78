#pragma once
// The one guard at the edge of every export, hook and command: nothing thrown inside the
// plug-in reaches the host; the entry answers its documented failure value instead.
#include <utility>

namespace plugin {

template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

}  // namespace plugin
