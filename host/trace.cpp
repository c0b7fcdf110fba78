// The trace build's writer: one JSON line per event, each written with one WriteFile as soon
// as it is complete, so that a process that dies keeps every line before. Host memory the
// plug-in reads through (table records, key cells, the silent flag, control data) is watched
// as regions: whatever changed since it was last seen is written with the event at which the
// change shows, as written by the plug-in or filled by the host.
#include "trace.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "module_state.h"
#include "slots.h"
#include "table_descriptor.h"
#include "tables.h"

namespace host::trace {

namespace {

constexpr std::size_t textLimit = 4096;   // a text is read to its terminator, at most this far
constexpr std::size_t controlRoom = orderNumberDialogData;  // a control's data: the widest field
// The widest record the plug-in reads at fixed positions: no table buffer it watches is wider.
constexpr std::size_t widestRecord() {
    std::size_t widest = 0;
    for (const TableInfo& table : checkedTables) widest = std::max(widest, static_cast<std::size_t>(table.recordSize));
    return widest;
}
constexpr std::size_t regionLimit = widestRecord();
constexpr std::size_t regionCount = 40;
constexpr std::size_t callDepth = 32;

// Host functions by ordinal, for the reader.
struct Named {
    uint16_t ordinal;
    const char* name;
};
#define HOST_FN(kind, ordinal, name, result, params, args) {ordinal, #name},
constexpr Named names[] = {
#include "host_functions.inc"
};

const char* nameOf(uint16_t ordinal) {
    for (const Named& n : names)
        if (n.ordinal == ordinal) return n.name;
    return "";
}

const char* entryName(EntryPoint e) {
    switch (e) {
    case EntryPoint::registration: return "registration";
    case EntryPoint::initialisation: return "initialisation";
    case EntryPoint::fixed30009: return "fixed30009";
    case EntryPoint::fixed30010: return "fixed30010";
    case EntryPoint::menuCommand: return "menuCommand";
    case EntryPoint::recordHook: return "recordHook";
    case EntryPoint::eventHook: return "eventHook";
    case EntryPoint::reportDialog: return "reportDialog";
    case EntryPoint::settingsDialog: return "settingsDialog";
    }
    return "";
}

// Host memory the plug-in reads through. A table's region follows its descriptor, so that a
// record the host moves or resizes is read where it now is.
struct Region {
    char name[16] = {};
    const TableDescriptor* table = nullptr;
    unsigned char* at = nullptr;
    std::size_t size = 0;
    int32_t tableNumber = 0;
    int depth = -1;  // -1: for the load; otherwise dropped when the entry at that depth ends
    bool seen = false;
    unsigned char shadow[regionLimit] = {};

    unsigned char* bytes() const { return table ? table->record : at; }
    std::size_t length() const {
        if (!table) return size;
        const int16_t s = table->recordSize;
        return s <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(s), regionLimit);
    }
};

struct State {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool opened = false;   // an attempt was made
    bool failed = false;
    uint32_t seq = 0;
    int depth = 0;         // entries under way
    uint32_t calls[callDepth] = {};
    int callCount = 0;
    Region regions[regionCount];
    std::size_t imageSize = 0;
    bool enabled = true;
    uint64_t bytes = 0;
};

State state;

const unsigned char* moduleBase() { return static_cast<const unsigned char*>(moduleState.ownModule); }

std::size_t imageSize() {
    if (state.imageSize != 0 || !moduleBase()) return state.imageSize;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(moduleBase());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(moduleBase() + dos->e_lfanew);
    state.imageSize = nt->OptionalHeader.SizeOfImage;
    return state.imageSize;
}

void hex(std::string& out, uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "\"0x%llx\"", static_cast<unsigned long long>(value));
    out += text;
}

void number(std::string& out, int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    out += text;
}

void hexBytes(std::string& out, const unsigned char* p, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    out += '"';
}

// A text as a JSON string whose code points are its bytes: ASCII as it is, every other byte
// and the control bytes as \u00XX.
void textBytes(std::string& out, const char* p, std::size_t n) {
    out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// How many bytes from p may be read without a fault: to the end of its committed, readable
// region (a text the host left unterminated must not take the host down with the trace).
std::size_t readableFrom(const void* p) {
    MEMORY_BASIC_INFORMATION region;
    if (!p || VirtualQuery(p, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT ||
        (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0)
        return 0;
    const auto end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    return end - reinterpret_cast<uintptr_t>(p);
}

std::size_t textLength(const char* p) {
    const std::size_t limit = std::min(textLimit, readableFrom(p));
    std::size_t n = 0;
    while (n < limit && p[n] != '\0') ++n;
    return n;
}

void address(std::string& out, const void* p) {
    if (!p) {
        out += "null";
        return;
    }
    const auto* b = static_cast<const unsigned char*>(p);
    const unsigned char* base = moduleBase();
    if (base && b >= base && b < base + imageSize()) {
        out += "{\"module\":";
        hex(out, static_cast<uint64_t>(b - base));
    } else {
        out += "{\"address\":";
        hex(out, reinterpret_cast<uintptr_t>(p));
    }
    out += '}';
}

// One complete line with one write, counted; a write that fails ends the trace.
bool writeLine(const std::string& line) {
    DWORD written = 0;
    state.bytes += line.size();
    if (WriteFile(state.file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size())
        return true;
    state.failed = true;
    CloseHandle(state.file);
    state.file = INVALID_HANDLE_VALUE;
    return false;
}

bool open() {
    if (state.opened) return !state.failed;
    state.opened = true;
    state.failed = true;
    const char* path = moduleState.modulePath.c_str();
    const char* base = moduleState.moduleBaseName;
    if (!base || base < path) return false;
    std::string prefix(path, static_cast<std::size_t>(base - path));
    std::string name(base);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "-%04u%02u%02u-%02u%02u%02u-%lu", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, static_cast<unsigned long>(GetCurrentProcessId()));
    for (int n = 1; n < 1000; ++n) {
        char suffix[16] = "";
        if (n > 1) std::snprintf(suffix, sizeof suffix, "-%d", n);
        std::string file = prefix + name + stamp;
        file += suffix;
        file += ".jsonl";
        // The wide call: the plug-in's own files go through CreateFileA, and a host that
        // watches those must not take the trace for one of them.
        // Held to the ANSI calls' limit, as every other path of the plug-in is.
        if (file.size() >= MAX_PATH) return false;
        wchar_t wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, static_cast<int>(std::size(wide))) == 0)
            return false;
        state.file = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        if (state.file != INVALID_HANDLE_VALUE) break;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    if (state.file == INVALID_HANDLE_VALUE) return false;
    state.failed = false;
    std::string line = "{\"event\":\"trace\",\"format\":1,\"module\":";
    textBytes(line, base, std::strlen(base));
    line += ",\"path\":";
    textBytes(line, path, std::strlen(path));
    line += ",\"base\":";
    hex(line, reinterpret_cast<uintptr_t>(moduleBase()));
    // What the host was at load: the entry points binding did not find, the feature mask.
    line += ",\"missingOrdinals\":[";
    bool first = true;
    for (std::size_t i = 0; i < slotCount; ++i)
        if (!moduleState.slots[i]) {
            if (!first) line += ',';
            first = false;
            number(line, bindingOrder[i]);
        }
    line += "],\"featureMask\":";
    if (moduleState.missingHostFeatures) number(line, *moduleState.missingHostFeatures);
    else line += "null";
    line += ",\"hostModule\":";
    line += moduleState.hostModule ? "true" : "false";
    // Until registration hands one over, the callback is the host's export 30006, if it has one.
    line += ",\"hostCallback\":";
    line += moduleState.hostCallback ? "true" : "false";
    line += "}\n";
    return writeLine(line);
}

// One complete line, with one write: the system has it even if the process dies next.
void write(std::string& line) {
    if (!open()) return;
    line += "}\n";
    writeLine(line);
}

Region* region(const char* name) {
    for (Region& r : state.regions)
        if (r.name[0] != '\0' && std::strcmp(r.name, name) == 0) return &r;
    for (Region& r : state.regions)
        if (r.name[0] == '\0') {
            std::snprintf(r.name, sizeof r.name, "%s", name);
            return &r;
        }
    return nullptr;
}

void watchTable(int32_t number, const TableDescriptor* d) {
    char name[16];
    std::snprintf(name, sizeof name, "table%ld", static_cast<long>(number));
    Region* r = region(name);
    if (!r) return;
    if (r->table != d) r->seen = false;
    r->table = d;
    r->tableNumber = number;
    r->depth = -1;
}

void watchCell(const char* name, void* at, std::size_t size, int depth) {
    Region* r = region(name);
    if (!r) return;
    if (r->at != at || r->size != size) r->seen = false;
    r->table = nullptr;
    r->at = static_cast<unsigned char*>(at);
    r->size = size;
    r->depth = depth;
}

int32_t tableNumberOf(const TableDescriptor* d) {
    for (const Region& r : state.regions)
        if (r.name[0] != '\0' && r.table == d) return r.tableNumber;
    return 0;
}

// The regions changed since last seen, as `"field":{"name":"hex",...}`; nothing when none.
void changes(std::string& out, const char* field) {
    bool first = true;
    for (Region& r : state.regions) {
        if (r.name[0] == '\0') continue;
        const unsigned char* p = r.bytes();
        const std::size_t n = r.length();
        if (!p || n == 0) continue;
        if (r.seen && std::memcmp(p, r.shadow, n) == 0) continue;
        std::memcpy(r.shadow, p, n);
        r.seen = true;
        out += first ? "," : "";
        if (first) {
            out += '"';
            out += field;
            out += "\":{";
        } else {
            out += ',';
        }
        first = false;
        out += '"';
        out += r.name;
        out += "\":";
        hexBytes(out, p, n);
    }
    if (!first) out += '}';
}

void dropRegionsOf(int depth) {
    for (Region& r : state.regions)
        if (r.name[0] != '\0' && r.depth >= depth) r = Region{};
}

// What the host reads of an argument, before the call.
void argumentBefore(std::string& out, const Value& v) {
    switch (v.kind) {
    case Value::Kind::number: number(out, v.number); return;
    case Value::Kind::table:
        if (!v.pointer) {
            out += "null";
            return;
        }
        out += "{\"table\":";
        number(out, tableNumberOf(static_cast<const TableDescriptor*>(v.pointer)));
        return;
    default: break;
    }
    if (!v.pointer) {
        out += "null";
        return;
    }
    const auto* p = static_cast<const unsigned char*>(v.pointer);
    switch (v.kind) {
    case Value::Kind::address: address(out, v.pointer); return;
    case Value::Kind::text:
        out += "{\"text\":";
        textBytes(out, static_cast<const char*>(v.pointer), textLength(static_cast<const char*>(v.pointer)));
        return;
    case Value::Kind::bytes:
    case Value::Kind::inOut:
        out += "{\"address\":";
        hex(out, reinterpret_cast<uintptr_t>(v.pointer));
        out += ",\"hex\":";
        hexBytes(out, p, v.size);
        return;
    case Value::Kind::block:
        out += "{\"block\":";
        address(out, *static_cast<void* const*>(v.pointer));
        return;
    default: out += '{'; return;
    }
}

// What the host filled, after the call; closes the argument's object.
void argumentAfter(std::string& out, const Value& v, std::size_t filled) {
    if (!v.pointer || v.kind == Value::Kind::number || v.kind == Value::Kind::address) return;
    const auto* p = static_cast<const unsigned char*>(v.pointer);
    const bool opened = v.kind != Value::Kind::textOut && v.kind != Value::Kind::bytesOut &&
                        v.kind != Value::Kind::numberOut;
    const char* comma = opened && v.kind != Value::Kind::table ? "," : "";
    switch (v.kind) {
    case Value::Kind::textOut:
        out += "\"textOut\":";
        textBytes(out, static_cast<const char*>(v.pointer), textLength(static_cast<const char*>(v.pointer)));
        break;
    case Value::Kind::bytesOut:
        out += "\"hexOut\":";
        hexBytes(out, p, filled);
        break;
    case Value::Kind::inOut:
        out += comma;
        out += "\"hexOut\":";
        hexBytes(out, p, v.size);
        break;
    case Value::Kind::numberOut:
        out += "\"numberOut\":";
        if (v.size == 2) number(out, *static_cast<const int16_t*>(v.pointer));
        else number(out, *static_cast<const int32_t*>(v.pointer));
        break;
    case Value::Kind::block:
        out += ",\"blockOut\":";
        address(out, *static_cast<void* const*>(v.pointer));
        break;
    default: break;
    }
    out += '}';
}

bool active() { return state.enabled && !state.failed; }

}  // namespace

void setEnabled(bool on) noexcept { state.enabled = on; }
uint64_t bytesWritten() noexcept { return state.bytes; }

Value describe(uint16_t ordinal, std::size_t position, const char* p) {
    static_cast<void>(ordinal), static_cast<void>(position);
    return Value{Value::Kind::text, 0, p, 0};
}

Value describe(uint16_t ordinal, std::size_t position, char* p) {
    // Texts in a printf-style tail are read; 52407 and the others of fixed arity are filled,
    // but for 40404, which trims the text in place.
    const bool tail = (ordinal == 35802 && position >= 5) || (ordinal == 52224 && position >= 4) ||
                      (ordinal == 52541 && position >= 2);
    if (tail) return Value{Value::Kind::text, 0, p, 0};
    if (ordinal == 40404) return Value{Value::Kind::inOut, 0, p, p ? textLength(p) + 1 : 0};
    return Value{Value::Kind::textOut, 0, p, 0};
}

Value describe(uint16_t ordinal, std::size_t position, const void* p) {
    if (ordinal == 21281 && position == 0) return Value{Value::Kind::block, 0, p, 0};
    return Value{Value::Kind::address, 0, p, 0};
}

Value describe(uint16_t ordinal, std::size_t position, int32_t* p) {
    // 30520 fills year, month and day; 52224's tail in read mode is the cell it fills.
    if ((ordinal == 30520 && position >= 1 && position <= 3) || (ordinal == 52224 && position >= 4))
        return Value{Value::Kind::numberOut, 0, p, 4};
    return Value{Value::Kind::address, 0, p, 0};
}

Value describe(uint16_t ordinal, std::size_t position, int16_t* p) {
    if (ordinal == 52023 && position == 1) return Value{Value::Kind::numberOut, 0, p, 2};
    return Value{Value::Kind::address, 0, p, 0};
}

Value describe(uint16_t, std::size_t, TableDescriptor* p) { return Value{Value::Kind::table, 0, p, 0}; }

Call::Call(uint16_t ordinal, Value* args, std::size_t count, const char* name) noexcept
    : ordinal_(ordinal), args_(args), count_(count), seq_(0) {
    if (!active()) return;
    try {
        // Sizes the arguments give each other: the blocks written, the dialog's data.
        if (ordinal == 52308 && count >= 3)
            args[0] = Value{Value::Kind::bytes, 0, args[0].pointer,
                            static_cast<std::size_t>(std::max<int64_t>(0, args[1].number * args[2].number))};
        if (ordinal == 52307 && count >= 3) args[0] = Value{Value::Kind::bytesOut, 0, args[0].pointer, 0};
        const std::size_t dataAt = ordinal == 52026 ? 2 : ordinal == 24007 ? 3 : 0;
        if (dataAt != 0 && count > dataAt) {
            const int64_t dialog = args[dataAt - 1].number;
            const std::size_t size = dialog == reportDialog        ? reportDialogData
                                      : dialog == orderNumberDialog ? orderNumberDialogData
                                                                    : 0;
            if (size != 0) args[dataAt] = Value{Value::Kind::inOut, 0, args[dataAt].pointer, size};
        }
        seq_ = ++state.seq;
        before_ = "{\"event\":\"call\",\"seq\":";
        number(before_, seq_);
        before_ += ",\"depth\":";
        number(before_, state.depth);
        before_ += ",\"ordinal\":";
        number(before_, ordinal);
        before_ += ",\"name\":\"";
        before_ += name ? name : nameOf(ordinal);
        before_ += "\"";
        changes(before_, "wrote");
        before_ += ",\"args\":[";
        for (std::size_t i = 0; i < count; ++i) {
            if (i) before_ += "\x01";  // the place of each argument's second half
            argumentBefore(before_, args[i]);
        }
        if (state.callCount < static_cast<int>(callDepth)) state.calls[state.callCount] = seq_;
        ++state.callCount;
    } catch (...) {
        state.failed = true;
    }
}

void Call::end() noexcept { finish(0, 0, nullptr); }
void Call::end(int64_t answer) noexcept { finish(1, answer, nullptr); }
void Call::end(const void* answer) noexcept { finish(2, 0, answer); }

void Call::finish(int answerKind, int64_t answer, const void* pointer) noexcept {
    if (seq_ == 0) return;
    --state.callCount;
    if (!active()) return;
    try {
        // The second half of each argument: what the host filled.
        std::string line;
        std::size_t at = 0, i = 0;
        const std::size_t argsAt = before_.find(",\"args\":[");
        if (argsAt == std::string::npos || argsAt + 9 > before_.size()) return;
        line.assign(before_, 0, argsAt + 9);
        at = argsAt + 9;
        for (i = 0; i < count_; ++i) {
            const std::size_t next = before_.find('\x01', at);
            const std::size_t end = next == std::string::npos ? before_.size() : next;
            line.append(before_, at, end - at);
            std::size_t filled = 0;
            if (args_[i].kind == Value::Kind::bytesOut && answerKind == 1 && count_ >= 3)
                filled = static_cast<std::size_t>(std::max<int64_t>(0, answer) * std::max<int64_t>(0, args_[1].number));
            argumentAfter(line, args_[i], filled);
            if (i + 1 < count_) line += ',';
            at = end + 1;
        }
        line += ']';
        line += ",\"result\":";
        if (answerKind == 0) {
            line += "null";
        } else if (answerKind == 1) {
            number(line, answer);
        } else if (ordinal_ == 52256) {
            const auto* d = static_cast<const TableDescriptor*>(pointer);
            if (!d) {
                line += "null";
            } else {
                watchTable(static_cast<int32_t>(args_[0].number), d);
                line += "{\"table\":";
                number(line, args_[0].number);
                line += ",\"recordSize\":";
                number(line, d->recordSize);
                line += ",\"recordHook\":";
                address(line, reinterpret_cast<const void*>(d->recordHook));
                line += '}';
            }
        } else if (ordinal_ == 52020 && pointer) {
            // The link to the handler that was there before: the plug-in hands calls on to it.
            line += "{\"address\":";
            hex(line, reinterpret_cast<uintptr_t>(pointer));
            line += ",\"previous\":";
            address(line, *static_cast<void* const*>(pointer));
            line += '}';
        } else if (ordinal_ == 52016 && pointer) {
            line += "{\"text\":";
            textBytes(line, static_cast<const char*>(pointer), textLength(static_cast<const char*>(pointer)));
            line += '}';
        } else {
            address(line, pointer);
            if (pointer) {
                void* cell = const_cast<void*>(pointer);
                char name[16];
                if (ordinal_ == 52260 || ordinal_ == 52266 || ordinal_ == 37974 || ordinal_ == 52265) {
                    std::snprintf(name, sizeof name, "cell%u", ordinal_);
                    watchCell(name, cell, ordinal_ == 52265 ? 2 : 4, -1);
                } else if (ordinal_ == 52033) {
                    std::snprintf(name, sizeof name, "control%lld", static_cast<long long>(args_[0].number));
                    watchCell(name, cell, controlRoom, state.depth);
                }
            }
        }
        changes(line, "filled");
        before_.clear();
        write(line);
    } catch (...) {
        state.failed = true;
    }
}

EntryScope::EntryScope(EntryPoint entry, const void* address, Value* args, std::size_t count) noexcept
    : entry_(entry), args_(args), count_(count), seq_(0) {
    try {
        if (entry == EntryPoint::registration && count >= 2 && args[1].pointer)
            args[1] = Value{Value::Kind::bytesOut, 0, args[1].pointer, registrationNameSize};
        ++state.depth;
        if (!active()) return;
        seq_ = ++state.seq;
        std::string line = "{\"event\":\"entry\",\"seq\":";
        number(line, seq_);
        line += ",\"depth\":";
        number(line, state.depth - 1);
        line += ",\"entry\":\"";
        line += entryName(entry);
        line += "\",\"address\":";
        host::trace::address(line, address);
        line += ",\"within\":";
        if (state.callCount > 0 && state.callCount <= static_cast<int>(callDepth))
            number(line, state.calls[state.callCount - 1]);
        else
            line += "null";
        line += ",\"args\":[";
        for (std::size_t i = 0; i < count; ++i) {
            if (i) line += ',';
            if (args[i].kind == Value::Kind::bytesOut) {
                host::trace::address(line, args[i].pointer);
            } else {
                argumentBefore(line, args[i]);
                argumentAfter(line, args[i], 0);
            }
        }
        line += ']';
        changes(line, "filled");
        write(line);
    } catch (...) {
        state.failed = true;
    }
}

void EntryScope::end(int64_t answer) noexcept {
    try {
        if (active() && seq_ != 0) {
            std::string line = "{\"event\":\"answer\",\"seq\":";
            number(line, seq_);
            line += ",\"entry\":\"";
            line += entryName(entry_);
            line += "\",\"answer\":";
            number(line, answer);
            for (std::size_t i = 0; i < count_; ++i)
                if (args_[i].kind == Value::Kind::bytesOut) {
                    line += ",\"record\":";
                    hexBytes(line, static_cast<const unsigned char*>(args_[i].pointer), args_[i].size);
                }
            changes(line, "wrote");
            write(line);
        }
    } catch (...) {
        state.failed = true;
    }
    --state.depth;
    dropRegionsOf(state.depth + 1);
}

}  // namespace host::trace
