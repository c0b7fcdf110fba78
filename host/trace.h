#pragma once
// The trace build's record of everything that crosses the host boundary (compiled only with
// EXPORTWZDORV_TRACE): every entry the host makes and every host function the plug-in calls,
// with the bytes each reads or fills, one JSON line per event in a file beside the module.
// The format is described in sim/README.md ("The trace"). Events are built in memory taken
// from the system at the first event, never from the plug-in's heap, and written through a
// mapping of the file. Nothing here calls the host but the one message saying that no trace
// file could be made; events the file cannot take are counted in one line that says why.
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "entry_point.h"
#include "host_roles.h"
#include "host_types.h"

namespace host::trace {

// The plug-in's own data the trace reads by size, as their owners state it: the data a dialog
// hands the dialog service (HOST_DIALOG_DATA, host.h) and the widest field a control's data
// may hold (read at 52033).
void dialogData(int32_t dialog, std::size_t size) noexcept;
void controlData(std::size_t widest) noexcept;
struct DialogData {
    DialogData(int32_t dialog, std::size_t size) noexcept { trace::dialogData(dialog, size); }
};
struct ControlData {
    explicit ControlData(std::size_t widest) noexcept { trace::controlData(widest); }
};

// One argument as the trace writes it.
struct Value {
    enum class Kind : uint8_t {
        number,    // a whole number
        address,   // a pointer: null, into the module image, or elsewhere
        text,      // a text the host reads, to its terminator
        textOut,   // a text the host fills, read after the call
        bytes,     // `size` bytes the host reads
        bytesOut,  // `size` bytes the host fills (for 52307: items read times item size)
        inOut,     // `size` bytes the host reads and fills
        textInOut, // a text the host reads and may change in place (40404)
        numberOut, // a 16- or 32-bit number the host fills (`size` bytes)
        table,     // a table descriptor: the table's number
        block,     // the cell of 21281: the block's address before and after
    };
    Kind kind = Kind::number;
    int64_t number = 0;
    const void* pointer = nullptr;
    std::size_t size = 0;
};

// An argument as its type shows it; the function's roles (host_functions.inc) say the rest:
// a text read or filled, a number cell filled, a buffer and its room.
Value describe(const char* p);
Value describe(char* p);
Value describe(const void* p);
Value describe(int32_t* p);
Value describe(int16_t* p);
Value describe(TableDescriptor* p);
// A buffer an entry's caller hands over for the plug-in to fill, with its room.
Value describe(const Filled& f);

template <class T>
Value describe(T value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return Value{Value::Kind::number, static_cast<int64_t>(value), nullptr, 0};
    } else {
        // Anything else is an address: handlers, blocks, holders, streams.
        return describe(reinterpret_cast<const void*>(value));
    }
}

// Tracing on (the default) or off, for measuring its cost; off, nothing is recorded.
void setEnabled(bool on) noexcept;
// The bytes the trace file holds so far (0 when there is none).
uint64_t bytesWritten() noexcept;

// A piece of a line built in the trace's memory, copied into the line in its place.
struct Piece {
    uint32_t from = 0, to = 0;
    bool empty() const { return from == to; }
};

// A host call under way: begun before the call, ended with its answer after it.
class Call {
public:
    Call(uint16_t ordinal, const roles::Function* function, Value* args, std::size_t count,
         const char* name = nullptr) noexcept;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call();                             // a call left by an exception: its event is dropped
    void end() noexcept;                 // a call without an answer
    void end(int64_t answer) noexcept;   // a numeric answer
    void end(const void* answer) noexcept;  // an address: a table, a text, a block, a cell

private:
    void finish(int answerKind, int64_t number, const void* pointer) noexcept;
    bool ownArguments() const noexcept { return function_ && function_->ownArguments; }
    std::size_t argumentCount() const noexcept;
    void textPieces(Piece* read, Piece* filled) const noexcept;
    Piece answerPiece(int answerKind, int64_t answer, const void* pointer) const noexcept;
    void answeredMemory(const void* pointer) const noexcept;
    void argumentList(const Piece* read, const Piece* filled, int answerKind, int64_t answer) const noexcept;
    void argumentValue(const Value& v, const unsigned char* before, Piece read, Piece filled, int answerKind,
                       int64_t answer) const noexcept;
    void moreObject(uint32_t seq, bool seqShown, bool depthShown, Piece wrote) const noexcept;
    uint16_t ordinal_;
    const roles::Function* function_;  // null: a call through an address
    const char* name_;
    const Value* args_;
    std::size_t count_;
    uint32_t seq_;
    // What the host reads before the call, as bytes in the trace's own memory: the regions
    // the plug-in wrote, then each argument's texts and bytes; the line is made of them after
    // the call, after the lines of the entries made during it.
    std::size_t begin_ = 0;
    std::size_t wroteEnd_ = 0;  // the regions the plug-in wrote, as bytes, from begin_
    static constexpr std::size_t markRoom = 32;
    uint32_t marks_[markRoom] = {};  // where each argument's bytes end
    int depth_ = 0;
};

// An entry under way: begun at the guard, ended with the answer the host gets.
class EntryScope {
public:
    EntryScope(EntryPoint entry, const void* address, Value* args, std::size_t count) noexcept;
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;
    void end(int64_t answer) noexcept;

private:
    EntryPoint entry_;
    const Value* args_;
    std::size_t count_;
    uint32_t seq_;
};

// The same for a call through an address the host handed over, under its own name.
template <uint16_t Ordinal, class Make, class... Args>
decltype(auto) through(const char* name, Make&& make, Args... args) {
    Value values[sizeof...(Args) + 1] = {};
    std::size_t position = 0;
    ((values[position] = describe(args), ++position), ...);
    static constexpr const roles::Function* function = roles::find(Ordinal);
    Call record(Ordinal, function, values, sizeof...(Args), name);
    using Result = decltype(make());
    if constexpr (std::is_void_v<Result>) {
        make();
        record.end();
    } else {
        Result answer = make();
        if constexpr (std::is_pointer_v<Result>) record.end(reinterpret_cast<const void*>(answer));
        else record.end(static_cast<int64_t>(answer));
        return answer;
    }
}

// The typed wrappers' one hook: records the call, makes it, records its answer.
template <uint16_t Ordinal, class Make, class... Args>
decltype(auto) call(Make&& make, Args... args) {
    return through<Ordinal>(nullptr, std::forward<Make>(make), args...);
}

// The entry guard's hook: the entry as HOST_ENTRY (entry_guard.h) names it.
template <class... Args>
struct Entry {
    EntryPoint which;
    const void* address;
    std::tuple<Args...> args;
};
template <class... Args>
Entry<Args...> entryOf(EntryPoint which, const void* address, Args... args) {
    return {which, address, {args...}};
}

template <class Result, class Run, class... Args>
Result entry(const Entry<Args...>& made, Run&& run) {
    Value values[sizeof...(Args) + 1] = {};
    std::apply([&](const Args&... a) {
        std::size_t position = 0;
        ((values[position] = describe(a), ++position), ...);
    }, made.args);
    EntryScope scope(made.which, made.address, values, sizeof...(Args));
    Result answer = std::forward<Run>(run)();
    scope.end(static_cast<int64_t>(answer));
    return answer;
}

}  // namespace host::trace
