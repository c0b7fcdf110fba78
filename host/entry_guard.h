#pragma once
// The one guard at the edge of every export, hook and command: nothing thrown inside the
// plug-in reaches the host; the entry answers its documented failure value instead.
#include <utility>

namespace host {

template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// For destructors and other clean-up: a host service that raises while something is being
// given back must not end the process; the rest of the clean-up still runs.
template <class Step>
void releaseQuietly(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (...) {
    }
}

}  // namespace host
