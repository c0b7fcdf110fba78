#pragma once
// The rooms of the plug-in's buffers that the replaying host fills from a trace: the data each
// dialog hands the dialog service (the report dialog's options record, the order number with
// its terminator) and a control's data, as wide as the widest field. A trace is outside input,
// so the host bounds what it writes by these, never by what the trace recorded; the plug-in's
// own sizes are held against them in its dialog tests.
#include <cstddef>
#include <cstdint>

namespace replay {

struct DialogData {
    int64_t dialog;
    std::size_t size;
};
inline constexpr DialogData dialogData[] = {{20064, 59}, {20033, 41}};
inline constexpr std::size_t widestControlData = 41;

}  // namespace replay
