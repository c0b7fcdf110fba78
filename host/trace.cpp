// The trace build's writer: one JSON line per event, built in memory taken from the system at
// the first event and copied into a mapping of the trace file as soon as it is complete, so
// that a process that dies keeps every line before (the mapped pages are the system's). Host
// memory the plug-in reads through (table records, key cells, the silent flag, control data)
// is watched as regions: whatever changed since it was last seen is written with the event at
// which the change shows, as written by the plug-in or filled by the host, as the bytes that
// differ from what the trace last wrote of that region. Nothing here takes memory from the
// plug-in's heap: a failing allocation there changes nothing in the trace.
#include "trace.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "entry_guard.h"
#include "fixed_text.h"
#include "host.h"
#include "mazovia.h"
#include "module_state.h"
#include "slots.h"
#include "table_descriptor.h"
#include "tables.h"

using namespace host::literals;

namespace host::trace {

namespace {

constexpr int formatVersion = 2;
constexpr std::size_t textLimit = 4096;   // a text is read to its terminator, at most this far
// The widest record the plug-in reads at fixed positions: no table buffer it watches is wider.
constexpr std::size_t widestRecord() {
    std::size_t widest = 0;
    for (const TableInfo& table : checkedTables) widest = std::max(widest, static_cast<std::size_t>(table.recordSize));
    return widest;
}
constexpr std::size_t regionLimit = widestRecord();
constexpr std::size_t regionCount = 40;
constexpr std::size_t callDepth = 32;
// The events under construction: a call's first half waits here while the entries made
// during it are built above it.
constexpr std::size_t arenaSize = 2u << 20;
// The file is mapped this much at a time, from a 64 kB boundary; the last `reserve` bytes of
// what is mapped are kept for the line that counts the events lost.
constexpr std::size_t viewSize = 8u << 20;
constexpr std::size_t viewAlignment = 64u << 10;
constexpr std::size_t reserve = 512;
static_assert(arenaSize + viewAlignment + reserve < viewSize, "a whole event fits in one view");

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

// The bytes of a table's record that the plug-in reads: its fields as tables.h gives them
// (a field added there is added here). The rest of a record is never read, and the trace
// leaves it out (as zero bytes), and so the bytes after a text's terminator: watching only
// these keeps the cost of a call low. A text without its terminator in its field is read on to
// it: the host reads all of it where the plug-in hands it over.
struct Span {
    uint16_t offset, width;
    bool text = false;  // a text: read to its terminator, the bytes after it never
};
template <class Table, class Value>
constexpr Span span(Field<Table, Value> f) {
    return {static_cast<uint16_t>(f.offset), static_cast<uint16_t>(f.width), std::is_same_v<Value, Text>};
}
constexpr Span tsprSpans[] = {span(tspr::field::invoiceNumber), span(tspr::field::number), span(tspr::field::flags),
                              span(tspr::field::date), span(tspr::field::noOrderPrompt), span(tspr::field::note),
                              span(tspr::field::kind), span(tspr::field::recipient), span(tspr::field::counterparty),
                              span(tspr::field::key2), span(tspr::field::key)};
constexpr Span tsprDokSpans[] = {span(tsprDok::field::articleName), span(tsprDok::field::quantity),
                                 span(tsprDok::field::price150), span(tsprDok::field::value158),
                                 span(tsprDok::field::value176), span(tsprDok::field::price192),
                                 span(tsprDok::field::flags), span(tsprDok::field::warehouse),
                                 span(tsprDok::field::article)};
constexpr Span ofakSpans[] = {span(ofak::field::note), span(ofak::field::wzNumber), span(ofak::field::kind),
                              span(ofak::field::wzKey), span(ofak::field::wzKey2)};
constexpr Span k4Spans[] = {span(k4::field::symbol), span(k4::field::name), span(k4::field::place),
                            span(k4::field::id)};
// The keys of the stock and warehouse records the plug-in looks up (their first bytes: the
// article and warehouse, the warehouse's number) come too: a scenario made from the trace
// places the records by them.
constexpr Span k9Spans[] = {{0, 6}, span(k9::field::articleIndex)};
constexpr Span w3Spans[] = {{0, 2}, span(w3::field::name)};
// A table's fields as spans, those that touch made one.
struct TableSpans {
    int32_t number;
    Span spans[16];
    std::size_t count;
};
template <std::size_t N>
constexpr TableSpans merged(int32_t number, const Span (&fields)[N]) {
    static_assert(N <= 16);
    TableSpans t{number, {}, 0};
    for (const Span f : fields) {
        if (t.count > 0 && !f.text && !t.spans[t.count - 1].text &&
            t.spans[t.count - 1].offset + t.spans[t.count - 1].width == f.offset)
            t.spans[t.count - 1].width = static_cast<uint16_t>(t.spans[t.count - 1].width + f.width);
        else
            t.spans[t.count++] = f;
    }
    return t;
}
constexpr TableSpans tableSpans[] = {
    merged(tspr::info.number, tsprSpans), merged(tsprDok::info.number, tsprDokSpans),
    merged(ofak::info.number, ofakSpans), merged(k4::info.number, k4Spans),
    merged(k9::info.number, k9Spans),     merged(w3::info.number, w3Spans),
};
static_assert(std::size(tableSpans) == std::size(checkedTables), "every table the plug-in reads has its fields here");

// Host memory the plug-in reads through. A table's region follows its descriptor, so that a
// record the host moves or resizes is read where it now is. `shadow` is the region as last
// seen (in the order of the events), `written` as the trace file last showed it (in the order
// of its lines: a call's line follows the entries made during it).
struct Region {
    char name[16] = {};
    const TableDescriptor* table = nullptr;
    unsigned char* at = nullptr;
    std::size_t size = 0;
    int32_t tableNumber = 0;
    int depth = -1;  // -1: for the load; otherwise dropped when the entry at that depth ends
    const Span* spans = nullptr;  // a table's fields; null: every byte
    std::size_t spanCount = 0;
    bool seen = false;
    std::size_t writtenLength = 0;  // 0: the file has not shown it yet
    unsigned char shadow[regionLimit] = {};
    unsigned char written[regionLimit] = {};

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
    bool failed = false;   // no trace: none could be made
    bool told = false;     // the user was told so
    char folder[MAX_PATH] = {};
    uint32_t seq = 0;
    int depth = 0;         // entries under way
    uint32_t calls[callDepth] = {};
    int callCount = 0;
    Region regions[regionCount];
    std::size_t regionsUsed = 0;  // no region at or past this slot
    std::size_t imageSize = 0;
    bool enabled = true;
    uint64_t bytes = 0;
    // The line being built and the calls' first halves under it.
    char* arena = nullptr;
    std::size_t used = 0;
    bool overflow = false;
    // The file's mapped part and how far it is written.
    unsigned char* view = nullptr;
    uint64_t viewStart = 0;
    uint64_t written = 0;
    // What the file's lines show so far, from which the reader takes what a short call leaves
    // out: the last seq, the entries without their answer.
    int64_t fileSeq = 0;
    int fileOpen = 0;
    // Events the file could not take: from the first, every later one is lost too.
    uint64_t lost = 0;
    unsigned char* lostCount = nullptr;  // the count in the line that says so
};

State state;

// The plug-in's own data as its owners state it (trace.h), before the first entry: zero bytes
// until then, as this is kept out of the state's dynamic initialisation.
struct OwnData {
    struct Dialog {
        int32_t number;
        std::size_t size;
    };
    Dialog dialogs[8];
    std::size_t dialogCount;
    std::size_t widestControl;
};
OwnData ownData;

std::size_t dialogDataSize(int64_t dialog) {
    for (std::size_t i = 0; i < ownData.dialogCount; ++i)
        if (ownData.dialogs[i].number == dialog) return ownData.dialogs[i].size;
    return 0;
}

struct UsedRegions {
    Region* begin() const { return state.regions; }
    Region* end() const { return state.regions + state.regionsUsed; }
};
UsedRegions usedRegions() { return {}; }

// The last texts the file spelt out in short calls, which a later one names by their place
// (1 for the last): the reader holds the same.
struct TextMemory {
    static constexpr std::size_t count = 32;
    uint16_t length[count] = {};
    char text[count][textLimit] = {};
    std::size_t pushed = 0;

    std::size_t held() const { return std::min(pushed, count); }
    const char* at(std::size_t k, std::size_t& n) const {
        const std::size_t i = (pushed - k) % count;
        n = length[i];
        return text[i];
    }
    std::size_t find(const char* p, std::size_t n) const {
        for (std::size_t k = 1; k <= held(); ++k) {
            std::size_t m = 0;
            const char* t = at(k, m);
            if (m == n && std::memcmp(t, p, n) == 0) return k;
        }
        return 0;
    }
    void push(const char* p, std::size_t n) {
        const std::size_t i = pushed % count;
        n = std::min(n, textLimit);
        std::memcpy(text[i], p, n);
        length[i] = static_cast<uint16_t>(n);
        ++pushed;
    }
};
TextMemory texts;

const unsigned char* moduleBase() { return static_cast<const unsigned char*>(moduleState.ownModule); }

std::size_t imageSize() {
    if (state.imageSize != 0 || !moduleBase()) return state.imageSize;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(moduleBase());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(moduleBase() + dos->e_lfanew);
    state.imageSize = nt->OptionalHeader.SizeOfImage;
    return state.imageSize;
}

// The line under construction: appended at the arena's top, never past its end (an event that
// does not fit is lost, and said so).
void put(const char* p, std::size_t n) {
    if (state.used + n > arenaSize) {
        state.overflow = true;
        return;
    }
    std::memcpy(state.arena + state.used, p, n);
    state.used += n;
}
void put(const char* p) { put(p, std::strlen(p)); }
void put(char c) {
    if (state.used >= arenaSize) {
        state.overflow = true;
        return;
    }
    state.arena[state.used++] = c;
}

void number(int64_t value) {
    char text[24];
    char* end = text + sizeof text;
    char* at = end;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    put(at, static_cast<std::size_t>(end - at));
}

constexpr char digits[] = "0123456789abcdef";

void hex(uint64_t value) {
    char text[24];
    char* end = text + sizeof text;
    char* at = end;
    *--at = '"';
    do {
        *--at = digits[value & 15];
        value >>= 4;
    } while (value != 0);
    *--at = 'x';
    *--at = '0';
    *--at = '"';
    put(at, static_cast<std::size_t>(end - at));
}

void hexDigits(const unsigned char* p, std::size_t n) {
    if (state.used + 2 * n > arenaSize) {
        state.overflow = true;
        return;
    }
    char* out = state.arena + state.used;
    for (std::size_t i = 0; i < n; ++i) {
        *out++ = digits[p[i] >> 4];
        *out++ = digits[p[i] & 15];
    }
    state.used += 2 * n;
}

void hexBytes(const unsigned char* p, std::size_t n) {
    put('"');
    hexDigits(p, n);
    put('"');
}

// A buffer's address and `n` of its bytes as `{"address":...,"hex":...`, the object left open.
void addressAndBytes(const void* at, const unsigned char* bytes, std::size_t n) {
    put("{\"address\":");
    hex(reinterpret_cast<uintptr_t>(at));
    put(",\"hex\":");
    hexBytes(bytes, n);
}

// A text as a JSON string whose code points are its bytes: ASCII as it is, a tab and line
// ends as \t, \n and \r, every other byte and control byte as \u00XX.
void textBytes(const char* p, std::size_t n) {
    if (state.used + 6 * n + 2 > arenaSize) {
        state.overflow = true;
        return;
    }
    char* out = state.arena + state.used;
    *out++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c == '\t' || c == '\n' || c == '\r') {
            *out++ = '\\';
            *out++ = c == '\t' ? 't' : c == '\n' ? 'n' : 'r';
        } else if (c < 0x20 || c >= 0x7f) {
            *out++ = '\\';
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = digits[c >> 4];
            *out++ = digits[c & 15];
        } else {
            *out++ = static_cast<char>(c);
        }
    }
    *out++ = '"';
    state.used = static_cast<std::size_t>(out - state.arena);
}

// How many bytes from p may be read without a fault: to the end of its committed, readable
// region (a text the host left unterminated must not take the host down with the trace).
std::size_t readableFrom(const void* p) {
    // The thread's stack is committed from its limit to its base: a text on it (the plug-in's
    // own buffers) needs no question to the system, which costs a system call each time.
    const NT_TIB* tib;
    asm("movl %%fs:0x18, %0" : "=r"(tib));  // the thread's own information block
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto stackLimit = reinterpret_cast<uintptr_t>(tib->StackLimit);
    const auto stackBase = reinterpret_cast<uintptr_t>(tib->StackBase);
    if (p && at >= stackLimit && at < stackBase) return stackBase - at;
    MEMORY_BASIC_INFORMATION region;
    if (!p || VirtualQuery(p, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT ||
        (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0)
        return 0;
    const auto end = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    return end - reinterpret_cast<uintptr_t>(p);
}

std::size_t textLength(const char* p) {
    std::size_t limit = textLimit;
    // Most texts end well before the page does: ask the system only for those near its end.
    const uintptr_t toPageEnd = 4096 - (reinterpret_cast<uintptr_t>(p) & 4095);
    if (toPageEnd < limit) {
        const void* end = p ? std::memchr(p, '\0', toPageEnd) : nullptr;
        if (end) return static_cast<std::size_t>(static_cast<const char*>(end) - p);
        limit = std::min(limit, readableFrom(p));
    }
    std::size_t n = 0;
    while (n < limit && p[n] != '\0') ++n;
    return n;
}

void address(const void* p) {
    if (!p) {
        put("null");
        return;
    }
    const auto* b = static_cast<const unsigned char*>(p);
    const unsigned char* base = moduleBase();
    if (base && b >= base && b < base + imageSize()) {
        put("{\"module\":");
        hex(static_cast<uint64_t>(b - base));
    } else {
        put("{\"address\":");
        hex(reinterpret_cast<uintptr_t>(p));
    }
    put('}');
}

// The file's next part mapped, from the 64 kB boundary at or before `at`; false when the file
// cannot grow or be mapped.
bool mapFrom(uint64_t at, DWORD& error) {
    const uint64_t start = at & ~static_cast<uint64_t>(viewAlignment - 1);
    const uint64_t size = start + viewSize;
    HANDLE mapping = CreateFileMappingW(state.file, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                        static_cast<DWORD>(size), nullptr);
    if (!mapping) {
        error = GetLastError();
        return false;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, static_cast<DWORD>(start >> 32), static_cast<DWORD>(start),
                               viewSize);
    error = GetLastError();
    CloseHandle(mapping);
    if (!view) return false;
    if (state.view) UnmapViewOfFile(state.view);
    state.view = static_cast<unsigned char*>(view);
    state.viewStart = start;
    return true;
}

constexpr std::size_t lostCountWidth = 20;

// One more event lost; the first writes the line that counts them (in the room kept for it)
// and says why, the later ones only count.
void lose(const char* why, DWORD error) {
    ++state.lost;
    if (!state.view) return;
    if (!state.lostCount) {
        char line[reserve];
        std::size_t n = 0;
        const auto add = [&](const char* t) {
            while (*t && n + 2 < sizeof line) line[n++] = *t++;
        };
        add("{\"event\":\"lost\",\"events\":");
        state.lostCount = state.view + (state.written - state.viewStart) + n;
        add("                    ");  // lostCountWidth
        add(",\"why\":\"");
        add(why);
        if (error != 0) {
            char code[32];
            char* at = code + sizeof code;
            *--at = '\0';
            *--at = ')';
            DWORD e = error;
            do {
                *--at = static_cast<char>('0' + e % 10);
                e /= 10;
            } while (e != 0);
            add(" (system error ");
            add(at);
        }
        add("\"}\n");
        std::memcpy(state.view + (state.written - state.viewStart), line, n);
        state.written += n;
        state.bytes += n;
    }
    char count[lostCountWidth];
    std::memset(count, ' ', sizeof count);
    uint64_t v = state.lost;
    std::size_t digitsUsed = 0;
    for (uint64_t t = v; t != 0 || digitsUsed == 0; t /= 10) ++digitsUsed;
    for (std::size_t i = digitsUsed; i-- > 0; v /= 10) count[i] = static_cast<char>('0' + v % 10);
    std::memcpy(state.lostCount, count, sizeof count);
}

// The line from `start` to the arena's top into the file, whole or not at all; the arena goes
// back to `start`.
void emit(std::size_t start) {
    const std::size_t n = state.used - start;
    if (state.lostCount || state.overflow) {
        if (state.overflow) lose("an event larger than the trace's memory", 0);
        else lose("", 0);
        state.overflow = false;
        state.used = start;
        return;
    }
    if (state.written + n + reserve > state.viewStart + viewSize) {
        DWORD error = 0;
        if (!mapFrom(state.written, error)) {
            lose("the trace file cannot grow (a full disk?)", error);
            state.used = start;
            return;
        }
    }
    std::memcpy(state.view + (state.written - state.viewStart), state.arena + start, n);
    state.written += n;
    state.bytes += n;
    state.used = start;
}

// No trace file could be made: the user is told once, naming the folder (the system's code
// page shown as Mazovia, as the plug-in's other messages show the module's name).
void tellNoTrace() {
    if (state.told || !state.failed || !state.enabled || !isBound(Slot::messageBox)) return;
    state.told = true;
    char shown[sizeof state.folder];
    for (std::size_t i = 0; i < sizeof shown; ++i) shown[i] = mazoviaOfWindows1250(state.folder[i]);
    FixedText<sizeof state.folder + 160> text;
    text.format("Wersja śledząca wtyczki nie może zapisać śladu w folderze:\n%s\nWtyczka działa dalej bez zapisu."_mz,
                shown);
    guarded(0, [&] {
        messageBox("Uwaga", text.c_str(), 1);
        return 0;
    });
}

bool open() {
    if (state.opened) return !state.failed;
    state.opened = true;
    state.failed = true;
    const char* path = moduleState.modulePath.c_str();
    const char* base = moduleState.moduleBaseName;
    if (!base || base < path) return false;
    const std::size_t folderLength = std::min(static_cast<std::size_t>(base - path), sizeof state.folder - 1);
    std::memcpy(state.folder, path, folderLength);
    state.folder[folderLength] = '\0';
    state.arena = static_cast<char*>(VirtualAlloc(nullptr, arenaSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!state.arena) return false;
    const char* dot = std::strrchr(base, '.');
    const std::size_t nameLength = dot ? static_cast<std::size_t>(dot - base) : std::strlen(base);
    SYSTEMTIME t;
    GetLocalTime(&t);
    FixedText<MAX_PATH + 64> file;
    for (int n = 1; n < 1000; ++n) {
        FixedText<15> suffix;
        if (n > 1) suffix.format("-%d", n);
        file.format("%s%.*s-%04u%02u%02u-%02u%02u%02u-%lu%s.jsonl", state.folder, static_cast<int>(nameLength), base,
                    t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                    static_cast<unsigned long>(GetCurrentProcessId()), suffix.c_str());
        // The wide call: the plug-in's own files go through CreateFileA, and a host that
        // watches those must not take the trace for one of them.
        // Held to the ANSI calls' limit, as every other path of the plug-in is.
        if (file.length() >= MAX_PATH) return false;
        wchar_t wide[MAX_PATH];
        if (MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, static_cast<int>(std::size(wide))) == 0)
            return false;
        state.file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (state.file != INVALID_HANDLE_VALUE) {
            DWORD error = 0;
            if (mapFrom(0, error)) break;
            CloseHandle(state.file);
            state.file = INVALID_HANDLE_VALUE;
            DeleteFileW(wide);
            return false;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    if (state.file == INVALID_HANDLE_VALUE) return false;
    state.failed = false;
    const std::size_t start = state.used;
    put("{\"event\":\"trace\",\"format\":");
    number(formatVersion);
    put(",\"module\":");
    textBytes(base, std::strlen(base));
    put(",\"path\":");
    textBytes(path, std::strlen(path));
    put(",\"base\":");
    hex(reinterpret_cast<uintptr_t>(moduleBase()));
    // What the host was at load: the entry points binding did not find, the feature mask.
    put(",\"missingOrdinals\":[");
    bool first = true;
    for (std::size_t i = 0; i < slotCount; ++i)
        if (!moduleState.slots[i]) {
            if (!first) put(',');
            first = false;
            number(bindingOrder[i]);
        }
    put("],\"featureMask\":");
    if (moduleState.missingHostFeatures) number(*moduleState.missingHostFeatures);
    else put("null");
    put(",\"hostModule\":");
    put(moduleState.hostModule ? "true" : "false");
    // Until registration hands one over, the callback is the host's export 30006, if it has one.
    put(",\"hostCallback\":");
    put(moduleState.hostCallback ? "true" : "false");
    put("}\n");
    emit(start);
    return true;
}

// The file cut to what was written, when the module is unloaded or the process ends; a
// process that dies leaves the rest of the mapped part as zero bytes, which readers skip.
struct Closing {
    ~Closing() {
        if (state.file == INVALID_HANDLE_VALUE) return;
        if (state.view) UnmapViewOfFile(state.view);
        state.view = nullptr;
        LONG high = static_cast<LONG>(state.written >> 32);
        if (SetFilePointer(state.file, static_cast<LONG>(state.written), &high, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
            GetLastError() == NO_ERROR)
            SetEndOfFile(state.file);
        CloseHandle(state.file);
        state.file = INVALID_HANDLE_VALUE;
    }
} closing;

Region* region(const char* name) {
    for (Region& r : usedRegions())
        if (r.name[0] != '\0' && std::strcmp(r.name, name) == 0) return &r;
    for (Region& r : state.regions)
        if (r.name[0] == '\0') {
            state.regionsUsed = std::max(state.regionsUsed, static_cast<std::size_t>(&r - state.regions) + 1);
            std::size_t n = 0;
            while (name[n] != '\0' && n + 1 < sizeof r.name) {
                r.name[n] = name[n];
                ++n;
            }
            r.name[n] = '\0';
            return &r;
        }
    return nullptr;
}

void nameWithNumber(char (&out)[16], const char* prefix, int64_t value) {
    std::size_t n = 0;
    while (*prefix && n < 8) out[n++] = *prefix++;
    char text[12];
    std::size_t k = 0;
    uint64_t v = value < 0 ? 0 : static_cast<uint64_t>(value);
    do {
        text[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && k < sizeof text);
    while (k > 0 && n + 1 < sizeof out) out[n++] = text[--k];
    out[n] = '\0';
}

void watchTable(int32_t number, const TableDescriptor* d) {
    char name[16];
    nameWithNumber(name, "table", number);
    Region* r = region(name);
    if (!r) return;
    if (r->table != d) r->seen = false;
    r->table = d;
    r->tableNumber = number;
    r->depth = -1;
    for (const TableSpans& t : tableSpans)
        if (t.number == number) {
            r->spans = t.spans;
            r->spanCount = t.count;
        }
}

void watchCell(const char* name, void* at, std::size_t size, int depth) {
    Region* r = region(name);
    if (!r) return;
    if (r->at != at || r->size != size) r->seen = false;
    r->table = nullptr;
    r->spans = nullptr;
    r->at = static_cast<unsigned char*>(at);
    r->size = size;
    r->depth = depth;
}

int32_t tableNumberOf(const TableDescriptor* d) {
    for (const Region& r : usedRegions())
        if (r.name[0] != '\0' && r.table == d) return r.tableNumber;
    return 0;
}

// The bytes of `p` that differ from `base`, as runs "OFFSET:HEX" apart by spaces (`first`:
// nothing before the first run); `base` takes them.
void runs(const unsigned char* p, unsigned char* base, std::size_t n, bool first) {
    std::size_t i = 0;
    while (i < n) {
        if (p[i] == base[i]) {
            ++i;
            continue;
        }
        // A run goes on over up to three equal bytes, cheaper than a new run's offset.
        std::size_t end = i + 1;
        for (std::size_t same = 0; end < n; ++end) {
            if (p[end] != base[end]) same = 0;
            else if (++same > 3) {
                end -= 3;
                break;
            }
        }
        if (end > n) end = n;
        while (end > i && p[end - 1] == base[end - 1]) --end;
        if (!first) put(' ');
        first = false;
        number(static_cast<int64_t>(i));
        put(':');
        hexDigits(p + i, end - i);
        std::memcpy(base + i, p + i, end - i);
        i = end;
    }
}

// A region's bytes as the next line shows them: the runs that differ from what the file last
// showed of it; "=LENGTH" first where the file has not shown it at this length (the runs then
// against zero bytes).
void regionValue(Region& r, const unsigned char* p, std::size_t n) {
    put('"');
    put(r.name);
    put("\":\"");
    bool first = true;
    if (r.writtenLength != n) {
        put('=');
        number(static_cast<int64_t>(n));
        first = false;
        std::memset(r.written, 0, sizeof r.written);
        r.writtenLength = n;
    }
    runs(p, r.written, n, first);
    put('"');
}

// A text of a short call: the place of the same text among the last ones spelt out, one of
// the last four of its length with the bytes that differ ([place, "runs"]), the beginning of
// a longer one ([place, length]: a copy the host cut to its room), or the text.
void textValue(const char* p, std::size_t n) {
    if (const std::size_t k = texts.find(p, n)) {
        number(static_cast<int64_t>(k));
        return;
    }
    for (std::size_t k = 1; k <= texts.held() && n >= 8; ++k) {
        std::size_t m = 0;
        const char* other = texts.at(k, m);
        if (m <= n || std::memcmp(other, p, n) != 0) continue;
        put('[');
        number(static_cast<int64_t>(k));
        put(',');
        number(static_cast<int64_t>(n));
        put(']');
        texts.push(p, n);
        return;
    }
    // Of the last four of its length, the one it differs from in the fewest bytes (a line of a
    // file converted after the line before: that one, not its conversion just spelt).
    std::size_t best = 0, fewest = n / 4 + 1;
    for (std::size_t k = 1; k <= 4 && k <= texts.held() && n >= 8; ++k) {
        std::size_t m = 0;
        const char* other = texts.at(k, m);
        if (m != n) continue;
        std::size_t differ = 0;
        for (std::size_t i = 0; i < n && differ < fewest; ++i) differ += other[i] != p[i];
        if (differ < fewest) {
            best = k;
            fewest = differ;
        }
    }
    if (best != 0) {
        std::size_t m = 0;
        unsigned char base[textLimit];
        std::memcpy(base, texts.at(best, m), n);
        put('[');
        number(static_cast<int64_t>(best));
        put(",\"");
        runs(reinterpret_cast<const unsigned char*>(p), base, n, true);
        put("\"]");
        texts.push(p, n);
        return;
    }
    textBytes(p, n);
    texts.push(p, n);
}

// Whether a region changed since last seen (in its fields); it is seen now. `p` is then its
// bytes as the trace shows them: the fields, zero bytes between.
bool changedNow(Region& r, const unsigned char*& p, std::size_t& n) {
    if (r.name[0] == '\0') return false;
    const unsigned char* bytes = r.bytes();
    n = r.length();
    p = r.shadow;
    if (!bytes || n == 0) return false;
    if (!r.spans) {
        if (r.seen && std::memcmp(bytes, r.shadow, n) == 0) return false;
        std::memcpy(r.shadow, bytes, n);
    } else {
        bool changed = !r.seen;
        if (changed) std::memset(r.shadow, 0, sizeof r.shadow);
        for (std::size_t i = 0; i < r.spanCount; ++i) {
            const Span s = r.spans[i];
            if (s.offset + s.width > n) continue;
            const unsigned char* from = bytes + s.offset;
            unsigned char* seen = r.shadow + s.offset;
            std::size_t keep = s.width;
            // A text is read to its terminator, past its field's end where it runs on (the host
            // reads it so when it is handed over), never past the record's.
            if (s.text) {
                const std::size_t most = n - s.offset;
                const void* end = std::memchr(from, '\0', most);
                keep = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - from) + 1 : most;
            }
            if (!changed && std::memcmp(from, seen, keep) == 0 &&
                (keep >= s.width || std::all_of(seen + keep, seen + s.width, [](unsigned char c) { return c == 0; })))
                continue;
            changed = true;
            std::memcpy(seen, from, keep);
            if (keep < s.width) std::memset(seen + keep, 0, s.width - keep);
        }
        if (!changed) return false;
    }
    r.seen = true;
    return true;
}

// The regions changed since last seen, as `{"name":"runs",...}` after `lead`; nothing when none.
bool regionsChanged(const char* lead) {
    bool first = true;
    for (Region& r : usedRegions()) {
        const unsigned char* p = nullptr;
        std::size_t n = 0;
        if (!changedNow(r, p, n)) continue;
        if (first) {
            put(lead);
            put('{');
        } else {
            put(',');
        }
        first = false;
        regionValue(r, p, n);
    }
    if (!first) put('}');
    return !first;
}

// The same as `,"field":{...}`.
void changes(const char* field) {
    char lead[16] = ",\"";
    std::size_t n = 2;
    while (*field && n + 3 < sizeof lead) lead[n++] = *field++;
    lead[n++] = '"';
    lead[n++] = ':';
    lead[n] = '\0';
    regionsChanged(lead);
}

// The same before a call, kept as bytes (slot, length, bytes) until the call's line is
// written after the entries made during it: a region's runs are against the file's order.
void captureChanges() {
    for (std::size_t k = 0; k < state.regionsUsed; ++k) {
        Region& r = state.regions[k];
        const unsigned char* p = nullptr;
        std::size_t n = 0;
        if (!changedNow(r, p, n)) continue;
        const unsigned char head[3] = {static_cast<unsigned char>(k), static_cast<unsigned char>(n & 0xff),
                                       static_cast<unsigned char>(n >> 8)};
        put(reinterpret_cast<const char*>(head), sizeof head);
        put(reinterpret_cast<const char*>(p), n);
    }
}

// The regions captured before a call, as `{"name":"runs",...}` after `lead`.
void writeCaptured(std::size_t from, std::size_t to, const char* lead) {
    bool first = true;
    while (from + 3 <= to) {
        const auto* head = reinterpret_cast<const unsigned char*>(state.arena + from);
        Region& r = state.regions[head[0]];
        const std::size_t n = head[1] | static_cast<std::size_t>(head[2]) << 8;
        put(first ? lead : ",");
        if (first) put('{');
        first = false;
        regionValue(r, head + 3, n);
        from += 3 + n;
    }
    if (!first) put('}');
}

void dropRegionsOf(int depth) {
    for (Region& r : usedRegions())
        if (r.name[0] != '\0' && r.depth >= depth) r = Region{};
}

// What the host reads of an argument, before the call.
void argumentBefore(const Value& v) {
    switch (v.kind) {
    case Value::Kind::number: number(v.number); return;
    case Value::Kind::table:
        if (!v.pointer) {
            put("null");
            return;
        }
        put("{\"table\":");
        number(tableNumberOf(static_cast<const TableDescriptor*>(v.pointer)));
        return;
    default: break;
    }
    if (!v.pointer) {
        put("null");
        return;
    }
    const auto* p = static_cast<const unsigned char*>(v.pointer);
    switch (v.kind) {
    case Value::Kind::address: address(v.pointer); return;
    case Value::Kind::text:
        put("{\"text\":");
        textBytes(static_cast<const char*>(v.pointer), textLength(static_cast<const char*>(v.pointer)));
        return;
    case Value::Kind::bytes:
    case Value::Kind::inOut: addressAndBytes(v.pointer, p, v.size); return;
    case Value::Kind::block:
        put("{\"block\":");
        address(*static_cast<void* const*>(v.pointer));
        return;
    default: put('{'); return;
    }
}

// What the host filled, after the call; closes the argument's object.
void argumentAfter(const Value& v, std::size_t filled) {
    if (!v.pointer || v.kind == Value::Kind::number || v.kind == Value::Kind::address) return;
    const auto* p = static_cast<const unsigned char*>(v.pointer);
    const bool opened = v.kind != Value::Kind::textOut && v.kind != Value::Kind::bytesOut &&
                        v.kind != Value::Kind::numberOut;
    const char* comma = opened && v.kind != Value::Kind::table ? "," : "";
    switch (v.kind) {
    case Value::Kind::textOut:
        put("\"textOut\":");
        textBytes(static_cast<const char*>(v.pointer), textLength(static_cast<const char*>(v.pointer)));
        break;
    case Value::Kind::bytesOut:
        put("\"hexOut\":");
        hexBytes(p, filled);
        break;
    case Value::Kind::inOut:
        put(comma);
        put("\"hexOut\":");
        hexBytes(p, v.size);
        break;
    case Value::Kind::numberOut:
        put("\"numberOut\":");
        if (v.size == 2) number(*static_cast<const int16_t*>(v.pointer));
        else number(*static_cast<const int32_t*>(v.pointer));
        break;
    case Value::Kind::block:
        put(",\"blockOut\":");
        address(*static_cast<void* const*>(v.pointer));
        break;
    default: break;
    }
    put('}');
}

bool active() { return state.enabled && !state.failed; }

}  // namespace

void setEnabled(bool on) noexcept { state.enabled = on; }
uint64_t bytesWritten() noexcept { return state.bytes; }

void dialogData(int32_t dialog, std::size_t size) noexcept {
    if (ownData.dialogCount < std::size(ownData.dialogs)) ownData.dialogs[ownData.dialogCount++] = {dialog, size};
}
void controlData(std::size_t widest) noexcept { ownData.widestControl = std::min(widest, regionLimit); }

// What the type shows: a char pointer a text, a number pointer a cell, until the roles say.
Value describe(const char* p) { return Value{Value::Kind::text, 0, p, 0}; }
Value describe(char* p) { return Value{Value::Kind::text, 0, p, 0}; }
Value describe(const void* p) { return Value{Value::Kind::address, 0, p, 0}; }
Value describe(int32_t* p) { return Value{Value::Kind::numberOut, 0, p, 4}; }
Value describe(int16_t* p) { return Value{Value::Kind::numberOut, 0, p, 2}; }
Value describe(TableDescriptor* p) { return Value{Value::Kind::table, 0, p, 0}; }
Value describe(const Filled& f) {
    return f.at ? Value{Value::Kind::bytesOut, 0, f.at, f.room} : Value{Value::Kind::address, 0, nullptr, 0};
}

namespace {

// The room a role gives a buffer, from the call's other arguments: what the trace reads of it.
std::size_t roomOf(const roles::Room& room, const Value* args, std::size_t count) {
    const auto number = [&](std::size_t k) { return k < count ? args[k].number : 0; };
    switch (room.kind) {
    case roles::RoomKind::fixed: return room.bytes;
    case roles::RoomKind::items:
        return static_cast<std::size_t>(std::max<int64_t>(0, number(room.first) * number(room.second)));
    case roles::RoomKind::dialogData: return dialogDataSize(number(room.first));
    default: return 0;  // a text filled: read to its terminator after the call
    }
}

// Each argument as its function's roles say (host_functions.inc); a call through an address
// has none, its arguments are numbers and addresses.
void applyRoles(const roles::Function* function, Value* args, std::size_t count) {
    using roles::Kind;
    for (std::size_t i = 0; i < count; ++i) {
        Value& v = args[i];
        const roles::Role* role = function ? function->role(i) : nullptr;
        const Kind kind = role ? role->kind : v.kind == Value::Kind::numberOut ? Kind::address : Kind::number;
        switch (kind) {
        case Kind::number: break;
        case Kind::address: v = Value{Value::Kind::address, 0, v.pointer, 0}; break;
        case Kind::text: v.kind = Value::Kind::text; break;
        case Kind::table: v.kind = Value::Kind::table; break;
        case Kind::block: v.kind = Value::Kind::block; break;
        case Kind::textOut: v.kind = Value::Kind::textOut; break;
        case Kind::textInOut: v.kind = Value::Kind::textInOut; break;
        case Kind::bytes: v = Value{Value::Kind::bytes, 0, v.pointer, roomOf(role->room, args, count)}; break;
        case Kind::inOut: {
            // A dialog whose owner stated no data (the settings dialog's is none): an address.
            const std::size_t size = roomOf(role->room, args, count);
            v = Value{size ? Value::Kind::inOut : Value::Kind::address, 0, v.pointer, size};
            break;
        }
        case Kind::bytesOut:
            // Filled: the answer's count of items of this size.
            v = Value{Value::Kind::bytesOut, 0, v.pointer,
                      static_cast<std::size_t>(std::max<int64_t>(0, role->room.first < count ? args[role->room.first].number : 0))};
            break;
        case Kind::numberOut: v = Value{Value::Kind::numberOut, 0, v.pointer, role->room.bytes}; break;
        case Kind::tail:
            // Its texts are read; its 32-bit cells filled where the role says.
            if (v.kind == Value::Kind::numberOut && !(role->cells && v.size == 4))
                v = Value{Value::Kind::address, 0, v.pointer, 0};
            break;
        }
    }
}

}  // namespace

Call::Call(uint16_t ordinal, const roles::Function* function, Value* args, std::size_t count,
           const char* name) noexcept
    : ordinal_(ordinal), function_(function), name_(name), args_(args), count_(count), seq_(0) {
    if (!active() || !open()) return;
    applyRoles(function, args, count);
    seq_ = ++state.seq;
    depth_ = state.depth;
    begin_ = state.used;
    if (!ownArguments()) captureChanges();
    wroteEnd_ = state.used;
    if (count + 1 > markRoom) state.overflow = true;
    // What the host reads: each argument's text or bytes as they are now.
    for (std::size_t i = 0; i < count && i + 1 < markRoom; ++i) {
        const Value& v = args[i];
        if (v.pointer) {
            switch (v.kind) {
            case Value::Kind::text:
            case Value::Kind::textInOut:
                put(static_cast<const char*>(v.pointer), textLength(static_cast<const char*>(v.pointer)));
                break;
            case Value::Kind::bytes:
            case Value::Kind::inOut: put(static_cast<const char*>(v.pointer), v.size); break;
            case Value::Kind::block: put(static_cast<const char*>(v.pointer), sizeof(void*)); break;
            default: break;
            }
        }
        marks_[i] = static_cast<uint32_t>(state.used);
    }
    if (state.callCount < static_cast<int>(callDepth)) state.calls[state.callCount] = seq_;
    ++state.callCount;
}

Call::~Call() {
    if (seq_ == 0) return;
    // Left by an exception: the call's bytes go, the call is not in the trace.
    --state.callCount;
    state.used = std::min(state.used, begin_);
}

void Call::end() noexcept { finish(0, 0, nullptr); }
void Call::end(int64_t answer) noexcept { finish(1, answer, nullptr); }
void Call::end(const void* answer) noexcept { finish(2, 0, answer); }

namespace {

void copy(Piece p) { put(state.arena + p.from, p.to - p.from); }

template <class Build>
Piece piece(Build&& build) {
    Piece p;
    p.from = static_cast<uint32_t>(state.used);
    build();
    p.to = static_cast<uint32_t>(state.used);
    return p;
}

// An address as a short call's argument: "#OFFSET" in the module's image, "@ADDRESS" elsewhere.
void shortAddress(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    const unsigned char* base = moduleBase();
    char text[24];
    char* end = text + sizeof text;
    char* digitAt = end;
    const bool inModule = base && b >= base && b < base + imageSize();
    uint64_t value = inModule ? static_cast<uint64_t>(b - base) : reinterpret_cast<uintptr_t>(b);
    *--digitAt = '"';
    do {
        *--digitAt = digits[value & 15];
        value >>= 4;
    } while (value != 0);
    *--digitAt = inModule ? '#' : '@';
    *--digitAt = '"';
    put(digitAt, static_cast<std::size_t>(end - digitAt));
}

}  // namespace

// The call's line, in the short form [ordinal, arguments, result, filled, more]: made after
// the call, in the order the reader takes it: the texts the host read (argument by argument),
// the texts it filled, the regions the plug-in wrote, the answer, the regions the host filled.
void Call::finish(int answerKind, int64_t answer, const void* pointer) noexcept {
    if (seq_ == 0) return;
    --state.callCount;
    const uint32_t seq = seq_;
    seq_ = 0;
    if (!active() || state.used < marks_[0] || state.used < wroteEnd_) {
        state.used = std::min(state.used, begin_);
        return;
    }
    Piece read[markRoom], filledText[markRoom];
    textPieces(read, filledText);
    const Piece wrote = piece([&] { writeCaptured(begin_, wroteEnd_, ""); });
    const Piece result = answerPiece(answerKind, answer, pointer);
    const Piece filled = piece([&] {
        if (!ownArguments()) regionsChanged("");
    });
    const bool seqShown = static_cast<int64_t>(seq) != state.fileSeq + 1;
    const bool depthShown = depth_ != state.fileOpen;
    state.fileSeq = std::max<int64_t>(state.fileSeq, seq);
    const bool more = seqShown || depthShown || name_ || !wrote.empty();

    const std::size_t line = state.used;
    put('[');
    number(ordinal_);
    put(",[");
    argumentList(read, filledText, answerKind, answer);
    put(']');
    if (answerKind != 0 || !filled.empty() || more) {
        put(',');
        copy(result);
    }
    if (!filled.empty() || more) {
        put(',');
        if (filled.empty()) put("{}");
        else copy(filled);
    }
    if (more) moreObject(seq, seqShown, depthShown, wrote);
    put("]\n");
    // The line goes out and the arena back to where the call's bytes began.
    std::memmove(state.arena + begin_, state.arena + line, state.used - line);
    state.used = begin_ + (state.used - line);
    emit(begin_);
}

std::size_t Call::argumentCount() const noexcept { return std::min(count_, markRoom - 1); }

// The texts of the call as pieces, argument by argument: those the host read (kept before the
// call), then those it filled or changed in place.
void Call::textPieces(Piece* read, Piece* filled) const noexcept {
    const std::size_t count = argumentCount();
    std::size_t at = wroteEnd_;
    for (std::size_t i = 0; i < count; ++i) {
        const Value& v = args_[i];
        const std::size_t from = at;
        at = marks_[i];
        if (!v.pointer || (v.kind != Value::Kind::text && v.kind != Value::Kind::textInOut)) continue;
        read[i] = piece([&] { textValue(state.arena + from, at - from); });
    }
    at = wroteEnd_;
    for (std::size_t i = 0; i < count; ++i) {
        const Value& v = args_[i];
        const std::size_t from = at;
        at = marks_[i];
        if (!v.pointer) continue;
        const char* text = static_cast<const char*>(v.pointer);
        if (v.kind == Value::Kind::textOut) {
            filled[i] = piece([&] { textValue(text, textLength(text)); });
        } else if (v.kind == Value::Kind::textInOut) {
            const std::size_t n = textLength(text);
            if (n != at - from || std::memcmp(text, state.arena + from, n) != 0)
                filled[i] = piece([&] { textValue(text, n); });
        }
    }
}

// The answer as a piece: a number, null, or the host memory it gives as its function's answer
// role says (host_functions.inc), which is watched from then on.
Piece Call::answerPiece(int answerKind, int64_t answer, const void* pointer) const noexcept {
    return piece([&] {
        if (answerKind == 0) put("null");
        else if (answerKind == 1) number(answer);
        else answeredMemory(pointer);
    });
}

void Call::answeredMemory(const void* pointer) const noexcept {
    using roles::Answer;
    const Answer role = function_ ? function_->answer : Answer::address;
    if (role == Answer::table) {
        const auto* d = static_cast<const TableDescriptor*>(pointer);
        if (!d) {
            put("null");
            return;
        }
        watchTable(static_cast<int32_t>(args_[0].number), d);
        put("{\"table\":");
        number(args_[0].number);
        put(",\"recordSize\":");
        number(d->recordSize);
        put(",\"recordHook\":");
        address(reinterpret_cast<const void*>(d->recordHook));
        put('}');
    } else if (role == Answer::handlerLink && pointer) {
        // The link to the handler that was there before: the plug-in hands calls on to it.
        put("{\"address\":");
        hex(reinterpret_cast<uintptr_t>(pointer));
        put(",\"previous\":");
        address(*static_cast<void* const*>(pointer));
        put('}');
    } else if (role == Answer::text && pointer) {
        put("{\"text\":");
        textBytes(static_cast<const char*>(pointer), textLength(static_cast<const char*>(pointer)));
        put('}');
    } else {
        address(pointer);
        if (!pointer) return;
        void* cell = const_cast<void*>(pointer);
        char name[16];
        if (role == Answer::cell) {
            nameWithNumber(name, "cell", ordinal_);
            watchCell(name, cell, function_->cellWidth, -1);
        } else if (role == Answer::controlData) {
            nameWithNumber(name, "control", args_[0].number);
            watchCell(name, cell, ownData.widestControl, depth_);
        }
    }
}

// The line's arguments: each as the host read it, with what it filled.
void Call::argumentList(const Piece* read, const Piece* filled, int answerKind, int64_t answer) const noexcept {
    const std::size_t count = argumentCount();
    std::size_t at = wroteEnd_;
    for (std::size_t i = 0; i < count; ++i) {
        const auto* before = reinterpret_cast<const unsigned char*>(state.arena + at);
        at = marks_[i];
        if (i) put(',');
        argumentValue(args_[i], before, read[i], filled[i], answerKind, answer);
    }
}

// One argument of the line; `before` its bytes as the host read them.
void Call::argumentValue(const Value& v, const unsigned char* before, Piece read, Piece filled, int answerKind,
                         int64_t answer) const noexcept {
    if (v.kind == Value::Kind::number) {
        number(v.number);
        return;
    }
    if (!v.pointer) {
        put("null");
        return;
    }
    switch (v.kind) {
    case Value::Kind::table:
        put("{\"table\":");
        number(tableNumberOf(static_cast<const TableDescriptor*>(v.pointer)));
        put('}');
        break;
    case Value::Kind::address: shortAddress(v.pointer); break;
    case Value::Kind::text:
    case Value::Kind::textInOut:
        put("{\"text\":");
        copy(read);
        if (!filled.empty()) {
            put(",\"textOut\":");
            copy(filled);
        }
        put('}');
        break;
    case Value::Kind::textOut:
        put("{\"textOut\":");
        copy(filled);
        put('}');
        break;
    case Value::Kind::bytes:
    case Value::Kind::inOut:
        addressAndBytes(v.pointer, before, v.size);
        if (v.kind == Value::Kind::inOut) {
            put(",\"hexOut\":");
            hexBytes(static_cast<const unsigned char*>(v.pointer), v.size);
        }
        put('}');
        break;
    case Value::Kind::bytesOut: {
        // `size` is an item's: the host filled as many as it answers.
        const std::size_t n =
            answerKind == 1 ? static_cast<std::size_t>(std::max<int64_t>(0, answer)) * v.size : 0;
        put("{\"hexOut\":");
        hexBytes(static_cast<const unsigned char*>(v.pointer), n);
        put('}');
        break;
    }
    case Value::Kind::numberOut:
        put("{\"numberOut\":");
        if (v.size == 2) number(*static_cast<const int16_t*>(v.pointer));
        else number(*static_cast<const int32_t*>(v.pointer));
        put('}');
        break;
    case Value::Kind::block: {
        const void* blockBefore = nullptr;
        std::memcpy(&blockBefore, before, sizeof blockBefore);
        put("{\"block\":");
        address(blockBefore);
        put(",\"blockOut\":");
        address(*static_cast<void* const*>(v.pointer));
        put('}');
        break;
    }
    default: put("null"); break;
    }
}

// The line's fifth value: what the reader cannot take from the lines before.
void Call::moreObject(uint32_t seq, bool seqShown, bool depthShown, Piece wrote) const noexcept {
    put(",{");
    bool first = true;
    const auto key = [&](const char* name) {
        put(first ? "\"" : ",\"");
        first = false;
        put(name);
        put("\":");
    };
    if (seqShown) {
        key("seq");
        number(seq);
    }
    if (depthShown) {
        key("depth");
        number(depth_);
    }
    if (name_) {
        key("name");
        put('"');
        put(name_);
        put('"');
    }
    if (!wrote.empty()) {
        key("wrote");
        copy(wrote);
    }
    put('}');
}

EntryScope::EntryScope(EntryPoint entry, const void* address, Value* args, std::size_t count) noexcept
    : entry_(entry), args_(args), count_(count), seq_(0) {
    ++state.depth;
    if (!active() || !open()) return;
    seq_ = ++state.seq;
    const std::size_t start = state.used;
    put("{\"event\":\"entry\",\"seq\":");
    number(seq_);
    put(",\"depth\":");
    number(state.depth - 1);
    put(",\"entry\":\"");
    put(entryName(entry));
    put("\",\"address\":");
    host::trace::address(address);
    put(",\"within\":");
    if (state.callCount > 0 && state.callCount <= static_cast<int>(callDepth))
        number(state.calls[state.callCount - 1]);
    else
        put("null");
    put(",\"args\":[");
    for (std::size_t i = 0; i < count; ++i) {
        if (i) put(',');
        if (args[i].kind == Value::Kind::bytesOut) {
            host::trace::address(args[i].pointer);
        } else {
            argumentBefore(args[i]);
            argumentAfter(args[i], 0);
        }
    }
    put(']');
    changes("filled");
    put("}\n");
    state.fileSeq = std::max<int64_t>(state.fileSeq, seq_);
    ++state.fileOpen;
    emit(start);
}

void EntryScope::end(int64_t answer) noexcept {
    if (active() && seq_ != 0) {
        const std::size_t start = state.used;
        put("{\"event\":\"answer\",\"seq\":");
        number(seq_);
        put(",\"entry\":\"");
        put(entryName(entry_));
        put("\",\"answer\":");
        number(answer);
        for (std::size_t i = 0; i < count_; ++i)
            if (args_[i].kind == Value::Kind::bytesOut) {
                put(",\"record\":");
                hexBytes(static_cast<const unsigned char*>(args_[i].pointer), args_[i].size);
            }
        changes("wrote");
        put("}\n");
        --state.fileOpen;
        emit(start);
    }
    --state.depth;
    dropRegionsOf(state.depth + 1);
    // The load's last step: a trace build that could make no trace says so.
    if (entry_ == EntryPoint::initialisation) tellNoTrace();
}

}  // namespace host::trace
