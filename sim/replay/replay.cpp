// The replaying host: a LODMAR.dll whose every answer comes from a trace of the trace build
// (the format: sim/README.md, "The trace"). It loads the plug-in, makes the recorded entries
// with their recorded arguments (an entry made during a host call from inside that call),
// compares each host call the plug-in makes with the next recorded one, answers it with the
// recorded result and writes the recorded bytes into the plug-in's buffers. Its file services
// write under DIR/data as a run's do; addresses are made anew.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "lodmar/feature_record.h"
#include "lodmar/formatted_text.h"
#include "lodmar/host_abi.h"
#include "replay/plugin_buffers.h"
#include "replay/trace_reader.h"
#include "host/host_roles.h"

namespace replay {

namespace roles = host::roles;
using Fn = roles::Ordinal;

using Json = nlohmann::json;
using sim::EventHandler;
using sim::HostCallback;
using sim::RecordHook;

namespace {

// One argument as the plug-in passed it.
struct Arg {
    bool pointer = false;
    int64_t number = 0;
    void* at = nullptr;
};

template <class T>
Arg arg(T value) {
    Arg a;
    if constexpr (std::is_pointer_v<T>) {
        a.pointer = true;
        a.at = const_cast<void*>(reinterpret_cast<const void*>(value));
    } else {
        a.number = static_cast<int64_t>(value);
    }
    return a;
}

struct Region {
    unsigned char* at = nullptr;
    std::size_t size = 0;
};

struct Table {
    unsigned char descriptor[sim::descriptorRecordHook + sizeof(void*)] = {};
    std::vector<unsigned char> record;
};

// A stream of the file services: its last write is held back until the next one or the close,
// so that a close the trace records as failed leaves the file one write short, as it was.
struct Stream {
    FILE* file = nullptr;
    std::string pending;
    bool held = false;
    void put(std::string bytes) {
        if (held && file) std::fwrite(pending.data(), 1, pending.size(), file);
        pending = std::move(bytes);
        held = true;
    }
};

// A trace's lines from its file, one at a time, through a buffer of its own.
class LineSource {
public:
    ~LineSource() {
        if (file_) std::fclose(file_);
    }
    bool open(const char* path) {
        file_ = std::fopen(path, "rb");
        return file_ != nullptr;
    }
    // The next line without its line end; false at the file's end. `last` is true for a last
    // line without its line end (a run that died leaves it cut, and zero bytes after it, which
    // are taken off).
    bool next(std::string& line, bool& last) {
        line.clear();
        last = false;
        bool any = false;
        for (;;) {
            if (at_ == size_) {
                size_ = std::fread(buffer_.get(), 1, bufferSize, file_);
                at_ = 0;
                if (size_ == 0) {
                    if (!any) return false;
                    last = true;
                    const std::size_t used = line.find_last_not_of('\0');
                    line.resize(used == std::string::npos ? 0 : used + 1);
                    return true;
                }
            }
            any = true;
            const char* from = buffer_.get() + at_;
            const void* end = std::memchr(from, '\n', size_ - at_);
            const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - from) : size_ - at_;
            line.append(from, n);
            at_ += n;
            if (end) {
                ++at_;
                return true;
            }
        }
    }
    // Why the file holds no trace at all (empty, zero bytes or line breaks only), read as far
    // as its first other byte; empty when it holds one.
    std::string emptyFault() {
        std::string seen;
        for (;;) {
            const std::size_t n = std::fread(buffer_.get(), 1, bufferSize, file_);
            if (n == 0) break;
            const std::string chunk(buffer_.get(), n);
            const std::size_t other = chunk.find_first_not_of(std::string("\0\n\r", 3));
            if (other != std::string::npos) {
                std::rewind(file_);
                return {};
            }
            if (seen.size() < 2) seen += chunk.substr(0, 2);
            if (chunk.find_first_of("\n\r") != std::string::npos) seen = "\n";
        }
        std::rewind(file_);
        return emptyFileFault(seen);
    }

private:
    static constexpr std::size_t bufferSize = 1u << 20;
    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_{new char[bufferSize]};
    std::size_t at_ = 0, size_ = 0;
};

// An event of the trace as read, with its line; kept only while it is read ahead or in use.
struct Pending {
    Json event;
    std::size_t line = 0;
    Pending();
    ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
};
using Held = std::shared_ptr<Pending>;

// The trace's events in the order the replay takes them, read as it goes: a call's own line
// comes after the entries the host made during it, which are read ahead (and held) until it
// is found. Every line has been read once before the plug-in runs, so none is refused here.
class EventStream {
public:
    bool open(const char* path) { return source_.open(path); }
    // The next event, or null at the end of the trace.
    Held front() {
        if (ahead_.empty() && !fetch()) return nullptr;
        return ahead_.front();
    }
    void pop() { ahead_.pop_front(); }
    // The call of this seq, read ahead to and taken out of what was read ahead; null when the
    // trace ends before it.
    Held takeCall(int64_t seq) {
        for (std::size_t i = 0;; ++i) {
            if (i == ahead_.size() && !fetch()) return nullptr;
            const Json& e = ahead_[i]->event;
            if (e["event"] == "call" && e["seq"] == seq) {
                Held call = ahead_[i];
                ahead_.erase(ahead_.begin() + static_cast<std::ptrdiff_t>(i));
                return call;
            }
        }
    }
    // The first call read ahead or after, not taken; null when none comes.
    Held peekCall() {
        for (std::size_t i = 0;; ++i) {
            if (i == ahead_.size() && !fetch()) return nullptr;
            if (ahead_[i]->event["event"] == "call") return ahead_[i];
        }
    }

private:
    LineSource source_;
    TraceReader reader_;
    std::deque<Held> ahead_;
    std::size_t lineNumber_ = 0;
    bool ended_ = false;

    bool fetch() {
        std::string line;
        bool last = false;
        while (!ended_) {
            if (!source_.next(line, last) || last) {
                ended_ = true;  // a cut last line is left out
                break;
            }
            ++lineNumber_;
            if (line.empty()) continue;
            Held p = std::make_shared<Pending>();
            p->line = lineNumber_;
            if (!reader_.read(line, p->event).empty()) {
                ended_ = true;
                break;
            }
            ahead_.push_back(std::move(p));
            return true;
        }
        return false;
    }
};

struct State {
    std::string tracePath;
    EventStream stream;
    Json header;
    std::unordered_map<const Json*, const Pending*> lineOf;  // each event in use, by its value
    uint64_t callCount = 0;                               // the trace's calls, all told
    bool complete = true;                                 // every entry has its answer
    int64_t lost = -1;                                    // events the trace could not take
    std::string lostWhy;
    std::size_t next = 0;                                 // the calls served so far
    std::string recordedDataDir, dataDir, recordedModule, module;
    HMODULE plugin = nullptr;
    std::map<std::string, Region> regions;
    std::map<int64_t, std::unique_ptr<Table>> tables;
    std::map<std::string, void*> addresses;              // recorded -> actual
    std::map<std::string, void*> passed;                 // those the plug-in passed to the host
    std::map<std::string, std::unique_ptr<unsigned char[]>> fresh;
    struct Buffer {
        uint64_t recorded;
        unsigned char* actual;
        std::size_t size;
    };
    std::vector<Buffer> dialogData;  // the data of the dialogs under way
    void* menuEntry = nullptr;
    void* eventHandler = nullptr;
    void* recordHook = nullptr;      // the last hook the plug-in left in table 45
    std::map<uint16_t, int32_t> cells;  // the numbers the host keeps, by the function that gives them
    EventHandler handlerSlot = nullptr;
    unsigned char registrationRecord[64] = {};
};

State& state() {
    static State s;
    return s;
}

Pending::Pending() { state().lineOf[&event] = this; }
Pending::~Pending() { state().lineOf.erase(&event); }

std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') out += static_cast<char>(c);
        else {
            char e[8];
            std::snprintf(e, sizeof e, "\\x%02x", c);
            out += e;
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The file a name given to a file service means: as the simulated host's file services take
// it, a name without a directory ("\\", "/" or ":") in the data directory.
std::string pathOf(const std::string& name) {
    return name.find_first_of("\\/:") != std::string::npos ? name : state().dataDir + name;
}

// A text as compared: the data directory and the module's name replaced by marks, and the
// random part of a temporary name (an export file's "~1k7.tmp" after its folder, the options
// file's "~E0a1b2c3d4e.tmp" alone) too: each run draws its own.
std::string comparable(std::string text, bool recorded) {
    State& s = state();
    replaceAll(text, recorded ? s.recordedDataDir : s.dataDir, "<data>\\");
    replaceAll(text, recorded ? s.recordedModule : s.module, "<module>");
    // "~" and one character, at the text's start or after a folder's "\\", then the random part:
    // letters and digits up to ".tmp" at a word's end.
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = text.starts_with('~') ? 0 : text.find("\\~"); at != std::string::npos;
         at = text.find("\\~", at + 1)) {
        const std::size_t from = at + (text[at] == '~' ? 2 : 3);
        if (from >= text.size()) break;
        std::size_t end = from;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (text[end] >= 'a' && text[end] <= 'z'))) ++end;
        if (end == from || text.compare(end, 4, ".tmp") != 0 || (end + 4 < text.size() && word(text[end + 4]))) continue;
        text.replace(from, end - from, "<random>");
    }
    return text;
}

// A recorded text as the plug-in here must get it.
std::string translated(std::string text) {
    State& s = state();
    replaceAll(text, s.recordedDataDir, s.dataDir);
    if (s.recordedModule != s.module) replaceAll(text, s.recordedModule, s.module);
    return text;
}

std::string textAt(const void* p) {
    const char* t = static_cast<const char*>(p);
    std::size_t n = 0;
    while (n < 4096 && t[n] != '\0') ++n;
    return std::string(t, n);
}

// Ends the replay where it stands: the files written so far stay as they are.
[[noreturn]] void stop(int status, const std::string& why) {
    std::fprintf(stderr, "hostsim replay: %s\n", why.c_str());
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    std::abort();
}

// Ends the replay where it failed of itself (out of memory, aborted): exit 4, never taken for a
// call that differs. Nothing here takes memory.
[[noreturn]] void failedItself(const char* why) {
    std::fputs("hostsim replay: ", stderr);
    std::fputs(why, stderr);
    std::fputs("; the files written so far stay\n", stderr);
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 4);
    std::abort();
}

// Ends the replay at a recorded event that cannot be true of the call it answers: exit 2,
// naming its line and field.
[[noreturn]] void malformed(const Json& event, const std::string& what) {
    State& s = state();
    const auto known = s.lineOf.find(&event);
    std::size_t line = known == s.lineOf.end() ? 0 : known->second->line;
    if (&event == &s.header) line = 1;
    stop(2, s.tracePath + ": line " + std::to_string(line) + ": " + what);
}


// The room of the plug-in's buffer behind argument `i` of a host call, as its role
// (host_functions.inc) gives it: what the host may read there ("hex") or fill ("hexOut",
// "textOut" with its terminator, a "numberOut"); 0 where the call gives the host no buffer.
std::size_t roomOf(const roles::Function* function, std::size_t i, const std::vector<Arg>& args) {
    const roles::Role* role = function ? function->role(i) : nullptr;
    if (!role) return 0;
    if (role->kind == roles::Kind::tail) return role->cells ? 4 : 0;  // a number cell of read mode
    const auto number = [&](std::size_t k) { return k < args.size() && !args[k].pointer ? args[k].number : 0; };
    const roles::Room& room = role->room;
    const int64_t first = number(room.first), second = number(room.second);
    switch (room.kind) {
    case roles::RoomKind::none: return 0;
    case roles::RoomKind::fixed: return room.bytes;
    case roles::RoomKind::bytesGiven: return first > 0 ? static_cast<std::size_t>(first) : 0;
    case roles::RoomKind::charsGiven:
        return first >= 0 ? static_cast<std::size_t>(std::min<int64_t>(first, 1 << 20)) + 1 : 0;
    case roles::RoomKind::lengthOf:
        return room.first < args.size() && args[room.first].at ? textAt(args[room.first].at).size() + 1 : 0;
    case roles::RoomKind::items:
        if (first >= 0 && second >= 0 && first <= 0x7FFFFFFF && second <= 0x7FFFFFFF) {
            const int64_t bytes = first * second;
            return bytes <= (int64_t{1} << 30) ? static_cast<std::size_t>(bytes) : 0;
        }
        return 0;
    case roles::RoomKind::dialogData:
        for (const DialogData& d : dialogData)
            if (d.dialog == first) return d.size;
        return 0;
    }
    return 0;
}

// The position of a dialog's data among a call's arguments; 0 for a call that runs no dialog.
std::size_t dialogDataAt(const roles::Function* function) {
    if (!function) return 0;
    for (std::size_t i = 0; i < function->roleCount; ++i)
        if (function->roles[i].room.kind == roles::RoomKind::dialogData) return i;
    return 0;
}

std::string describeActual(uint16_t ordinal, const std::vector<Arg>& args) {
    std::ostringstream o;
    o << "{\"ordinal\":" << ordinal << ",\"args\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) o << ',';
        if (args[i].pointer) {
            char a[24];
            std::snprintf(a, sizeof a, "\"%p\"", args[i].at);
            o << a;
        } else {
            o << args[i].number;
        }
    }
    o << "]}";
    return o.str();
}

std::string shortened(const Json& j) {
    std::string text = j.dump();
    return text.size() > 2000 ? text.substr(0, 2000) + "..." : text;
}

[[noreturn]] void differs(std::size_t position, const Json& recorded, uint16_t ordinal, const std::vector<Arg>& args,
                          const std::string& what) {
    stop(3, "host call " + std::to_string(position) + " differs (" + what + ")\n  recorded: " + shortened(recorded) +
                "\n  actual:   " + describeActual(ordinal, args));
}

// The next recorded call never came: the plug-in took another way.
[[noreturn]] void notMade(const std::string& why) {
    State& s = state();
    Held next;
    if (Held f = s.stream.front(); f && f->event["event"] == "entry" && f->event["within"].is_number())
        next = s.stream.takeCall(f->event["within"].get<int64_t>());  // the call the entries were made in
    if (!next) next = s.stream.peekCall();
    if (!next) stop(3, why);
    stop(3, "host call " + std::to_string(s.next + 1) + " differs: the plug-in did not make it (" + why +
                ")\n  recorded: " + shortened(next->event) + "\n  actual:   none");
}

void applyRegions(const Json& event, const char* field) {
    if (!event.contains(field)) return;
    State& s = state();
    for (const auto& [name, hex] : event[field].items()) {
        const auto r = s.regions.find(name);
        if (r == s.regions.end() || !r->second.at) continue;
        const std::string bytes = bytesOfHex(hex.get<std::string>());
        std::memcpy(r->second.at, bytes.data(), std::min(bytes.size(), r->second.size));
    }
}

// The regions the plug-in wrote, as the host reads them now; empty when they agree.
std::string regionsDiffer(const Json& event) {
    if (!event.contains("wrote")) return {};
    State& s = state();
    for (const auto& [name, hex] : event["wrote"].items()) {
        const auto r = s.regions.find(name);
        if (r == s.regions.end() || !r->second.at) continue;
        if (name.rfind("control", 0) == 0) continue;  // a window past the field: not the plug-in's to agree on
        const std::string bytes = bytesOfHex(hex.get<std::string>());
        const std::size_t n = std::min(bytes.size(), r->second.size);
        if (std::memcmp(r->second.at, bytes.data(), n) != 0) {
            std::size_t at = 0;
            while (at < n && static_cast<unsigned char>(bytes[at]) == r->second.at[at]) ++at;
            return name + " at byte " + std::to_string(at);
        }
    }
    return {};
}

void watch(const std::string& name, void* at, std::size_t size) { state().regions[name] = Region{static_cast<unsigned char*>(at), size}; }

unsigned char* freshBlock(const std::string& recorded, std::size_t size = 256) {
    auto& block = state().fresh[recorded];
    if (!block) {
        block = std::make_unique<unsigned char[]>(size);
        std::memset(block.get(), 0, size);
    }
    return block.get();
}

std::string recordedAddress(const Json& v) {
    if (v.is_object() && v.contains("address")) return v["address"].get<std::string>();
    return {};
}

// Where a host address of the trace is here: an address the plug-in passed earlier, a place
// in a dialog's data, or a block made anew.
void* actualOf(const std::string& recorded) {
    State& s = state();
    if (recorded.empty()) return nullptr;
    const uint64_t r = std::stoull(recorded, nullptr, 16);
    for (const auto& b : s.dialogData)
        if (r >= b.recorded && r < b.recorded + b.size) return b.actual + (r - b.recorded);
    if (const auto a = s.addresses.find(recorded); a != s.addresses.end()) return a->second;
    return freshBlock(recorded);
}

void makeEntry(const Held& made);
void matchArgument(std::size_t position, const Json& rec, const roles::Function* function, uint16_t ordinal,
                   const std::vector<Arg>& args, std::size_t i);
// A host call's answer.
struct Answer {
    int64_t number = 0;
    void* pointer = nullptr;
};
Answer serve(uint16_t ordinal, std::vector<Arg> args, const char* formatted = nullptr, const char* through = nullptr);

// The event binder's second operation answers the route the dialog service takes, as the
// trace recorded it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
void* LODMAR_MEMBER_CALL binderRoute(void* self) { return serve(0, {arg(self)}, nullptr, "binderRoute").pointer; }

// What the host had in table 45's hook field and under event hook 537 before the plug-in:
// calls handed on to them are answered from the trace too.
int32_t PLUGIN_CALL previousRecordHook(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                       int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11) {
    return static_cast<int32_t>(
        serve(0, {arg(a1), arg(a2), arg(a3), arg(a4), arg(a5), arg(a6), arg(a7), arg(a8), arg(a9), arg(a10), arg(a11)},
              nullptr, "previousRecordHook")
            .number);
}
int16_t PLUGIN_CALL previousEventHandler(int32_t code, int32_t kind) {
    return static_cast<int16_t>(serve(0, {arg(code), arg(kind)}, nullptr, "previousEventHandler").number);
}
#pragma GCC diagnostic pop
const void* const binderOperations[2] = {nullptr, reinterpret_cast<const void*>(&binderRoute)};


// The next recorded call, which the plug-in's call must be; where the trace ends, the replay
// ends: past its last call, or at a call under way when the run was cut short, which has no
// line, only the entries made during it (the plug-in's call that comes where it came is that one).
Held nextRecorded(uint16_t ordinal, const std::vector<Arg>& args) {
    State& s = state();
    if (Held f = s.stream.front()) {
        const Json& e = f->event;
        if (e["event"] == "call") {
            s.stream.pop();
            ++s.next;
            return f;
        }
        if (e["event"] == "entry" && e["within"].is_number()) {  // the entries made during the call come first
            if (Held call = s.stream.takeCall(e["within"].get<int64_t>())) {
                ++s.next;
                return call;
            }
            stop(0, "the trace ends inside host call " + std::to_string(s.next + 1) + " (ordinal " +
                        std::to_string(ordinal) + "), under way when its run was cut short: the " +
                        std::to_string(s.callCount - s.next) +
                        " calls recorded during it and after are not replayed; every call up to it matched");
        }
        if (e["event"] != "lost")
            stop(3, "host call " + std::to_string(s.next + 1) + " is not in the trace: the recorded " +
                        (e["event"] == "answer" ? "entry ends" : "run goes on with an entry") + " before it\n  actual:   " +
                        describeActual(ordinal, args));
    }
    if (s.lost >= 0)
        stop(0, "the trace lost its last " + std::to_string(s.lost) + " events here (" + s.lostWhy +
                    "); every call up to them matched");
    if (!s.complete) stop(0, "the trace ends here (its run was cut short); every call up to it matched");
    stop(3, "host call " + std::to_string(s.next + 1) + " is past the end of the trace\n  actual:   " +
                describeActual(ordinal, args));
}

// The plug-in's call against the recorded one: the same function, reached the same way, with
// the same arguments and the same bytes in the regions the host reads.
void matchCall(std::size_t position, const Json& rec, uint16_t ordinal, const std::vector<Arg>& args,
               const char* through) {
    if (rec["ordinal"].get<int>() != ordinal) differs(position, rec, ordinal, args, "another host function");
    if (through && rec.value("name", "") != through)
        differs(position, rec, ordinal, args, std::string("a call through ") + through);
    const Json& recArgs = rec["args"];
    if (recArgs.size() != args.size()) differs(position, rec, ordinal, args, "another number of arguments");
    const roles::Function* function = roles::find(ordinal);
    for (std::size_t i = 0; i < args.size(); ++i) matchArgument(position, rec, function, ordinal, args, i);
    if (const std::string r = regionsDiffer(rec); !r.empty())
        differs(position, rec, ordinal, args, "the host reads other bytes in " + r);
}

// Argument `i` against its record: a number, a text, bytes, a table; an address passed is
// kept for the host's later answers.
void matchArgument(std::size_t position, const Json& rec, const roles::Function* function, uint16_t ordinal,
                   const std::vector<Arg>& args, std::size_t i) {
    State& s = state();
    const Json& v = rec["args"][i];
    const Arg& a = args[i];
    const std::string which = "argument " + std::to_string(i + 1);
    if (v.is_number()) {
        if (a.pointer || a.number != v.get<int64_t>()) differs(position, rec, ordinal, args, which);
        return;
    }
    if (v.is_null()) return;
    if (!a.pointer) differs(position, rec, ordinal, args, which + " is no address");
    if (!a.at) {
        if (v.contains("text") || v.contains("hex") || v.contains("table"))
            differs(position, rec, ordinal, args, which + " is null");
        return;
    }
    if (v.contains("text") &&
        comparable(textAt(a.at), false) != comparable(bytesOfText(v["text"].get<std::string>()), true))
        differs(position, rec, ordinal, args, which + " reads \"" + shown(textAt(a.at)) + "\"");
    if (v.contains("hex")) {
        const std::string bytes = bytesOfHex(v["hex"].get<std::string>());
        const std::size_t room = roomOf(function, i, args);
        if (bytes.size() > room)
            malformed(rec, "\"hex\" of argument " + std::to_string(i + 1) + " holds " + std::to_string(bytes.size()) +
                               " bytes, more than the " + std::to_string(room) + " the call gives");
        if (std::memcmp(a.at, bytes.data(), bytes.size()) != 0) differs(position, rec, ordinal, args, which + "'s bytes");
    }
    if (v.contains("table")) {
        const auto t = s.tables.find(v["table"].get<int64_t>());
        if (t == s.tables.end() || a.at != t->second->descriptor) differs(position, rec, ordinal, args, which + " is another table");
    }
    const std::string recorded = recordedAddress(v);
    if (!recorded.empty()) s.addresses[recorded] = s.passed[recorded] = a.at;
}

// The entries the host made from inside the call (a dialog runs its handlers there), with the
// dialog's data where the host's addresses of it point.
void makeEntriesWithin(const Json& rec, const roles::Function* function, const std::vector<Arg>& args) {
    State& s = state();
    const Json& recArgs = rec["args"];
    const std::size_t dataAt = dialogDataAt(function);
    const bool dialog = dataAt != 0 && dataAt < recArgs.size() && recArgs[dataAt].is_object() &&
                        recArgs[dataAt].contains("hex") && recArgs[dataAt].contains("address");
    if (dialog)
        s.dialogData.push_back({std::stoull(recArgs[dataAt]["address"].get<std::string>(), nullptr, 16),
                                static_cast<unsigned char*>(args[dataAt].at),
                                std::min(bytesOfHex(recArgs[dataAt]["hex"].get<std::string>()).size(),
                                         roomOf(function, dataAt, args))});
    const Json seq = rec["seq"];
    while (Held e = s.stream.front()) {
        if (e->event["event"] != "entry" || e->event["within"] != seq) break;
        s.stream.pop();
        makeEntry(e);
    }
    if (dialog) {
        // The windows on the dialog's data end with it: its buffer is the plug-in's, gone now.
        const unsigned char* from = s.dialogData.back().actual;
        const unsigned char* to = from + s.dialogData.back().size;
        for (auto r = s.regions.begin(); r != s.regions.end();)
            r = r->second.at >= from && r->second.at < to ? s.regions.erase(r) : std::next(r);
        s.dialogData.pop_back();
    }
}

// What the host filled in the plug-in's buffers, never more than the room the call gives.
void fillBuffers(const Json& rec, const roles::Function* function, const std::vector<Arg>& args) {
    const Json& recArgs = rec["args"];
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Json& v = recArgs[i];
        void* at = args[i].at;
        if (!v.is_object() || !at) continue;
        const std::size_t room = roomOf(function, i, args);
        const auto tooLong = [&](const char* field, std::size_t size) {
            malformed(rec, std::string("\"") + field + "\" of argument " + std::to_string(i + 1) + " holds " +
                               std::to_string(size) + " bytes, more than the " + std::to_string(room) +
                               " the call gives");
        };
        if (v.contains("textOut")) {
            const std::string text = translated(bytesOfText(v["textOut"].get<std::string>()));
            if (text.size() + 1 > room) tooLong("textOut", text.size() + 1);
            std::memcpy(at, text.c_str(), text.size() + 1);
        }
        if (v.contains("hexOut")) {
            const std::string bytes = bytesOfHex(v["hexOut"].get<std::string>());
            if (bytes.size() > room) tooLong("hexOut", bytes.size());
            std::memcpy(at, bytes.data(), bytes.size());
        }
        if (v.contains("numberOut")) {
            if (!v["numberOut"].is_number_integer())
                malformed(rec, "\"numberOut\" of argument " + std::to_string(i + 1) + " must be a whole number");
            const int64_t n = v["numberOut"].get<int64_t>();
            if (room == 2) *static_cast<int16_t*>(at) = static_cast<int16_t>(n);
            else if (room == 4) *static_cast<int32_t*>(at) = static_cast<int32_t>(n);
            else tooLong("numberOut", 4);
        }
    }
}

// A table the host gives (52256): descriptor and record made here, of the recorded size.
void* tableAnswered(const Json& rec, int64_t number) {
    State& s = state();
    const Json& result = rec["result"];
    if (!result.contains("recordSize")) malformed(rec, "\"result\" of 52256 must give its recordSize");
    // The size as the host answered this time (a host may change between calls).
    const int16_t size = static_cast<int16_t>(result["recordSize"].get<int>());
    auto& t = s.tables[number];
    if (!t) {
        t = std::make_unique<Table>();
        t->record.assign(static_cast<std::size_t>(std::max<int16_t>(size, 0)), 0);
        unsigned char* record = t->record.data();
        std::memcpy(t->descriptor + sim::descriptorRecord, &record, sizeof record);
        const Json hook = result.value("recordHook", Json());
        if (number == 45 && hook.is_object() && hook.contains("address")) {
            const RecordHook previous = &previousRecordHook;
            std::memcpy(t->descriptor + sim::descriptorRecordHook, &previous, sizeof previous);
        }
    }
    if (static_cast<std::size_t>(std::max<int16_t>(size, 0)) > t->record.size()) {
        t->record.resize(static_cast<std::size_t>(size), 0);
        unsigned char* record = t->record.data();
        std::memcpy(t->descriptor + sim::descriptorRecord, &record, sizeof record);
    }
    std::memcpy(t->descriptor + sim::descriptorRecordSize, &size, sizeof size);
    watch("table" + std::to_string(number), t->record.data(), t->record.size());
    return t->descriptor;
}

// The host memory a call answers, as its function's answer role (host_functions.inc) says:
// made here and watched as the trace watched it; another address is one the plug-in passed in
// this call, or a block made anew.
void* memoryAnswered(const Json& rec, const roles::Function* function, uint16_t ordinal,
                     const std::vector<Arg>& args) {
    State& s = state();
    const Json& result = rec["result"];
    switch (function ? function->answer : roles::Answer::address) {
    case roles::Answer::table: return result.is_object() ? tableAnswered(rec, args[0].number) : nullptr;
    case roles::Answer::text: return const_cast<char*>(s.dataDir.c_str());  // the one text the host keeps
    case roles::Answer::cell: {
        if (result.is_null()) return nullptr;
        int32_t& cell = s.cells[ordinal];
        watch("cell" + std::to_string(ordinal), &cell, function->cellWidth);
        return &cell;
    }
    case roles::Answer::controlData: {
        if (result.is_null()) return nullptr;
        void* data = actualOf(recordedAddress(result));
        // Inside the data of the dialog under way, never past its end: the host's window may
        // reach past it, the plug-in's buffer does not.
        std::size_t room = widestControlData;
        const uint64_t r = std::stoull(recordedAddress(result), nullptr, 16);
        for (const auto& b : s.dialogData)
            if (r >= b.recorded && r < b.recorded + b.size) room = std::min<std::size_t>(room, b.size - (r - b.recorded));
        watch("control" + std::to_string(args[0].number), data, room);
        return data;
    }
    case roles::Answer::handlerLink: {
        if (result.is_null()) return nullptr;
        const Json& previous = result.value("previous", Json());
        s.handlerSlot = previous.is_object() && previous.contains("address") ? &previousEventHandler : nullptr;
        return &s.handlerSlot;
    }
    default: break;
    }
    if (!result.is_object()) return nullptr;
    const std::string recorded = recordedAddress(result);
    void* answer = nullptr;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (recordedAddress(rec["args"][i]) == recorded && !recorded.empty()) answer = args[i].at;
    return answer ? answer : actualOf(recorded);
}

// A block the host gave back: the recorded addresses that led to it lead nowhere now (the
// recorded host may give the same address to something else later).
void forget(const void* actual) {
    State& s = state();
    for (auto* map : {&s.addresses, &s.passed})
        for (auto a = map->begin(); a != map->end();)
            a = a->second == actual ? map->erase(a) : std::next(a);
}

// What the host does of a call beyond answering it: what the plug-in hands over (its handler,
// its menu entry, its event binder), the files written under DIR/data as a run writes them, the
// memory service as it answered. True where that makes the answer too.
bool hostAction(uint16_t ordinal, const Json& rec, const std::vector<Arg>& args, Answer& answer,
                const char* formatted) {
    State& s = state();
    const Json& result = rec["result"];
    switch (static_cast<Fn>(ordinal)) {
    case Fn::addEventHook: s.eventHandler = args[1].at; return false;
    case Fn::addMenuEntry: s.menuEntry = args[0].at; return false;
    case Fn::constructEventBinder:  // the binder in the plug-in's storage, with the operation it asks for its route
        if (args[0].at) {
            const void* table = binderOperations;
            std::memcpy(args[0].at, &table, sizeof table);
        }
        answer.pointer = args[0].at;
        return true;
    case Fn::openFile: {  // the file opened here too, under DIR/data
        answer.pointer = nullptr;
        if (result.is_null()) return true;
        auto* stream = new Stream;
        stream->file = std::fopen(pathOf(textAt(args[0].at)).c_str(), textAt(args[1].at).c_str());
        answer.pointer = stream;
        s.addresses[recordedAddress(result)] = stream;
        return true;
    }
    case Fn::constructFileHolder:  // the holder keeps the file until takeStream takes it
        std::memcpy(args[0].at, &args[1].at, sizeof(void*));
        return false;
    case Fn::takeStream:
        answer.pointer = nullptr;
        if (!result.is_null()) std::memcpy(&answer.pointer, args[0].at, sizeof(void*));
        return true;
    case Fn::writeFormatted:
        if (answer.number >= 0 && args[0].at && formatted) static_cast<Stream*>(args[0].at)->put(formatted);
        return false;
    case Fn::writeBlocks:
        if (answer.number > 0 && args[0].at && args[3].at)
            static_cast<Stream*>(args[3].at)
                ->put(std::string(static_cast<const char*>(args[0].at), static_cast<std::size_t>(answer.number * args[1].number)));
        return false;
    case Fn::closeStream:
        if (auto* stream = static_cast<Stream*>(args[0].at)) {
            if (answer.number == 0) stream->put({});
            if (stream->file) std::fclose(stream->file);
            forget(stream);
            delete stream;
        }
        return false;
    case Fn::appendLogLine:
        if (FILE* log = std::fopen(pathOf(textAt(args[0].at)).c_str(), "ab")) {
            const std::string line = textAt(args[1].at) + "\r\n";
            std::fwrite(line.data(), 1, line.size(), log);
            std::fclose(log);
        }
        return false;
    case Fn::resizeBlock: {
        void** block = static_cast<void**>(args[0].at);
        if (answer.number != 0) {
            forget(*block);
            if (args[1].number == 0) {
                std::free(*block);
                *block = nullptr;
            } else {
                *block = std::realloc(*block, static_cast<std::size_t>(args[1].number));
            }
        }
        return false;
    }
    case Fn::freeBlock:
        forget(args[0].at);
        std::free(args[0].at);
        return false;
    default: return false;
    }
}

// A host call of the plug-in, against the next recorded one.
Answer serve(uint16_t ordinal, std::vector<Arg> args, const char* formatted, const char* through) {
    const Held held = nextRecorded(ordinal, args);
    const Json& rec = held->event;
    matchCall(state().next, rec, ordinal, args, through);
    const roles::Function* function = roles::find(ordinal);
    makeEntriesWithin(rec, function, args);
    fillBuffers(rec, function, args);
    Answer answer;
    if (rec["result"].is_number()) answer.number = rec["result"].get<int64_t>();
    if (!hostAction(ordinal, rec, args, answer, formatted))
        answer.pointer = memoryAnswered(rec, function, ordinal, args);
    applyRegions(rec, "filled");
    return answer;
}

// The plug-in's side, found as the host finds it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using DialogHandler = int32_t(LODMAR_MEMBER_CALL*)(void* self, int32_t id, int32_t event);
#pragma GCC diagnostic pop

void* exportOf(int ordinal) {
    return reinterpret_cast<void*>(GetProcAddress(state().plugin, MAKEINTRESOURCEA(ordinal)));
}

void* currentRecordHook() {
    State& s = state();
    const auto t = s.tables.find(45);
    if (t != s.tables.end()) {
        void* hook = nullptr;
        std::memcpy(&hook, t->second->descriptor + sim::descriptorRecordHook, sizeof hook);
        if (hook) s.recordHook = hook;
    }
    return s.recordHook;
}

int64_t number(const Json& v) { return v.is_number() ? v.get<int64_t>() : 0; }

extern "C" int32_t LODMAR_CALL lodmar_30006(int32_t, int32_t);

void makeEntry(const Held& made) {
    const Json& entry = made->event;
    State& s = state();
    applyRegions(entry, "filled");
    const std::string kind = entry["entry"].get<std::string>();
    const Json& a = entry["args"];
    // The values each entry is made with.
    const std::size_t given = kind == "registration" || kind == "eventHook" ? 2
                              : kind == "initialisation" || kind == "fixed30010" ? 1
                              : kind == "reportDialog" || kind == "settingsDialog" ? 3
                                                                                     : 0;
    if (a.size() < given)
        malformed(entry, "\"args\" of a " + kind + " entry must hold " + std::to_string(given) + " values");
    int64_t answer = 0;
    if (kind == "registration") {
        using Fn = int32_t(PLUGIN_CALL*)(HostCallback, void*);
        auto fn = reinterpret_cast<Fn>(exportOf(30001));
        answer = fn(a[0].is_null() ? nullptr : &lodmar_30006, a[1].is_null() ? nullptr : s.registrationRecord);
    } else if (kind == "initialisation") {
        answer = reinterpret_cast<int32_t(PLUGIN_CALL*)(int32_t)>(exportOf(30008))(static_cast<int32_t>(number(a[0])));
    } else if (kind == "fixed30009") {
        answer = reinterpret_cast<int32_t(PLUGIN_CALL*)()>(exportOf(30009))();
    } else if (kind == "fixed30010") {
        answer = reinterpret_cast<int32_t(PLUGIN_CALL*)(int32_t)>(exportOf(30010))(static_cast<int32_t>(number(a[0])));
    } else if (kind == "menuCommand") {
        if (!s.menuEntry) notMade("the trace runs the menu command, but no menu entry was added");
        int32_t(PLUGIN_CALL * command)() = nullptr;
        std::memcpy(&command, static_cast<unsigned char*>(s.menuEntry) + sim::menuEntryCall, sizeof command);
        answer = command();
    } else if (kind == "recordHook") {
        auto hook = reinterpret_cast<RecordHook>(currentRecordHook());
        if (!hook) notMade("the trace calls the record hook, but none was installed");
        int32_t v[11] = {};
        for (std::size_t i = 0; i < 11 && i < a.size(); ++i) v[i] = static_cast<int32_t>(number(a[i]));
        answer = hook(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
    } else if (kind == "eventHook") {
        auto handler = reinterpret_cast<EventHandler>(s.eventHandler);
        if (!handler) notMade("the trace calls the event hook, but no handler was given");
        answer = handler(static_cast<int32_t>(number(a[0])), static_cast<int32_t>(number(a[1])));
    } else if (kind == "reportDialog" || kind == "settingsDialog") {
        const auto known = s.passed.find(recordedAddress(a[0]));
        if (known == s.passed.end() || !known->second)
            malformed(entry, "the dialog's object (\"args\"[0]) is none an earlier call passed");
        void* self = known->second;
        void** table = *static_cast<void***>(self);
        if (!table) malformed(entry, "the dialog's object (\"args\"[0]) has no table of operations");
        auto handler = reinterpret_cast<DialogHandler>(table[kind == "reportDialog" ? 1 : 3]);
        answer = handler(self, static_cast<int32_t>(number(a[1])), static_cast<int32_t>(number(a[2])));
    } else {
        stop(1, "the trace names an entry this host does not know: " + kind);
    }
    currentRecordHook();
    // Its answer comes next; a call there is one the plug-in did not make.
    const Held answered = s.stream.front();
    if (!answered) return;
    if (answered->event["event"] == "call" ||
        (answered->event["event"] == "entry" && answered->event["within"].is_number()))
        notMade("entry " + std::to_string(entry["seq"].get<int64_t>()) + " (" + kind + ") ended before it");
    if (answered->event["event"] != "answer" || answered->event["seq"] != entry["seq"]) return;
    s.stream.pop();
    const Json& recorded = answered->event;
    if (const std::string r = regionsDiffer(recorded); !r.empty())
        stop(3, "after entry " + std::to_string(entry["seq"].get<int64_t>()) + " (" + kind +
                    ") the host reads other bytes in " + r);
    if (recorded.contains("record")) {
        const std::string bytes = bytesOfHex(recorded["record"].get<std::string>());
        if (bytes.size() > sizeof s.registrationRecord)
            malformed(recorded, "\"record\" holds " + std::to_string(bytes.size()) + " bytes, more than the " +
                                    std::to_string(sizeof s.registrationRecord) + " of the registration record");
        if (std::memcmp(s.registrationRecord, bytes.data(), bytes.size()) != 0)
            stop(3, "after entry " + std::to_string(entry["seq"].get<int64_t>()) + " the registration record differs");
    }
    if (recorded["answer"].get<int64_t>() != answer)
        std::fprintf(stderr, "hostsim replay: note: entry %lld (%s) answered %lld, recorded %lld\n",
                     static_cast<long long>(entry["seq"].get<int64_t>()), kind.c_str(), static_cast<long long>(answer),
                     static_cast<long long>(recorded["answer"].get<int64_t>()));
}

void makeDirectories(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

// The arguments of a printf-style tail, as the format names them.
std::vector<Arg> tail(const char* format, va_list args, bool pointers) {
    std::vector<Arg> out;
    if (!format) return out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0123456789.hlLqjzt", *p)) ++p;
        if (!*p) break;
        if (pointers || *p == 's' || *p == 'p' || *p == 'n') out.push_back(arg(va_arg(args, void*)));
        else out.push_back(arg(va_arg(args, int32_t)));
    }
    return out;
}

}  // namespace

}  // namespace replay

using sim::BrowseBlock;
using sim::EventHandler;
using sim::TableDescriptor;

template <class... A>
std::vector<replay::Arg> replayArgs(A... a) {
    return {replay::arg(a)...};
}
template <class R>
R replayResult(const replay::Answer& a) {
    if constexpr (std::is_void_v<R>) {
        static_cast<void>(a);
    } else if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(a.pointer);
    } else {
        return static_cast<R>(a.number);
    }
}
#define LODMAR_EXPORT_service(ordinal, result, params, args)                               \
    extern "C" LODMAR_CALL result lodmar_##ordinal params {                                \
        return replayResult<result>(replay::serve(ordinal, replayArgs args));              \
    }
#define LODMAR_EXPORT_member(ordinal, result, params, args)                                \
    extern "C" LODMAR_MEMBER_CALL result lodmar_##ordinal params {                         \
        return replayResult<result>(replay::serve(ordinal, replayArgs args));              \
    }
// Reached only by the host's own calls, which replay does not make.
#define LODMAR_EXPORT_dialogOperation(ordinal, result, params, args)                       \
    extern "C" LODMAR_MEMBER_CALL result lodmar_##ordinal params { return result(); }
#define LODMAR_EXPORT_eventDispatch(ordinal, result, params, args)                         \
    extern "C" LODMAR_CALL result lodmar_##ordinal params { return result(); }
#define LODMAR_EXPORT_unused(ordinal, result, params, args)                                \
    extern "C" LODMAR_CALL result lodmar_##ordinal params {                                \
        replayResult<result>(replay::serve(ordinal, replayArgs args));                     \
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define LODMAR_ENTRY(kind, ordinal, result, params, args) LODMAR_EXPORT_##kind(ordinal, result, params, args)
#include "lodmar/entry_points.inc"
#pragma GCC diagnostic pop

extern "C" {

// 30006: the host's callback, answered from the trace like the rest.
LODMAR_CALL int32_t lodmar_30006(int32_t a, int32_t b) {
    return static_cast<int32_t>(replay::serve(30006, replayArgs(a, b), nullptr, "hostCallback").number);
}

LODMAR_CALL int32_t lodmar_35802(int32_t boxId, const char* title, const char* format, int32_t style,
                                 int32_t colours, ...) {
    va_list args;
    va_start(args, colours);
    auto all = replayArgs(boxId, title, format, style, colours);
    for (auto& a : replay::tail(format, args, false)) all.push_back(a);
    va_end(args);
    return static_cast<int32_t>(replay::serve(static_cast<uint16_t>(replay::Fn::formattedMessageBox), all).number);
}

LODMAR_CALL int16_t lodmar_52224(int32_t mode, const char* section, const char* key, const char* format, ...) {
    va_list args;
    va_start(args, format);
    auto all = replayArgs(mode, section, key, format);
    for (auto& a : replay::tail(format, args, mode == 1)) all.push_back(a);
    va_end(args);
    return static_cast<int16_t>(replay::serve(static_cast<uint16_t>(replay::Fn::settings), all).number);
}

LODMAR_CALL int32_t lodmar_52541(void* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    auto all = replayArgs(stream, format);
    for (auto& a : replay::tail(format, args, false)) all.push_back(a);
    const std::string text = sim::formattedText(format, again);
    va_end(again);
    va_end(args);
    return static_cast<int32_t>(replay::serve(static_cast<uint16_t>(replay::Fn::writeFormatted), all, text.c_str()).number);
}

// Replays a trace: loads the plug-in (a path), makes the recorded entries and answers its
// calls. Answers 0 when every call matched; exits the process with 3 at the first that
// differs, naming it on stderr. 2: the trace cannot be read, 1: the plug-in cannot be loaded.
__declspec(dllexport) int replay_run(const char* tracePath, const char* outDir, const char* pluginPath) {
    using namespace replay;
    std::set_new_handler([] { failedItself("the replay ran out of memory"); });
    std::set_terminate([] { failedItself("the replay ended on an error of its own (terminate)"); });
    std::signal(SIGABRT, [](int) { failedItself("the replay aborted"); });
    State& s = state();
    s.tracePath = tracePath;
    // First every line read once, to refuse a trace that cannot be read before the plug-in
    // runs and to learn what the replay needs ahead (the recorded data directory, how many
    // calls, whether every entry was answered, the events lost); nothing is kept of the events.
    {
        LineSource source;
        if (!source.open(tracePath)) {
            std::fprintf(stderr, "hostsim replay: cannot read %s\n", tracePath);
            return 2;
        }
        if (const std::string fault = source.emptyFault(); !fault.empty()) {
            std::fprintf(stderr, "hostsim replay: %s: line 1: %s\n", tracePath, fault.c_str());
            return 2;
        }
        TraceReader reader(false);
        std::size_t lineNumber = 0;
        int64_t open = 0;
        bool headerRead = false;
        std::string line;
        bool last = false;
        while (source.next(line, last)) {
            ++lineNumber;
            if (last) {
                if (!line.empty())
                    std::fprintf(stderr, "hostsim replay: note: %s: line %zu is cut (%zu bytes, the run ended while "
                                 "writing it) and left out\n", tracePath, lineNumber, line.size());
                break;
            }
            if (line.empty()) continue;
            Json e;
            if (const std::string fault = reader.read(line, e); !fault.empty()) {
                std::fprintf(stderr, "hostsim replay: %s: line %zu: %s\n", tracePath, lineNumber, fault.c_str());
                return 2;
            }
            if (!headerRead) {
                headerRead = true;
                s.header = std::move(e);
                continue;
            }
            const std::string kind = e.value("event", "");
            if (kind == "call") {
                ++s.callCount;
                if (e["ordinal"] == static_cast<uint16_t>(Fn::dataDirectory) && s.recordedDataDir.empty() &&
                    e["result"].is_object() && e["result"].contains("text"))
                    s.recordedDataDir = bytesOfText(e["result"]["text"].get<std::string>());
            } else if (kind == "entry") {
                ++open;
            } else if (kind == "answer") {
                --open;
            } else if (kind == "lost") {
                s.lost = e.value("events", Json(0)).is_number() ? e["events"].get<int64_t>() : 0;
                s.lostWhy = e.value("why", "");
            }
        }
        if (!headerRead) {
            std::fprintf(stderr, "hostsim replay: %s is no trace\n", tracePath);
            return 2;
        }
        s.complete = open <= 0;
    }
    s.recordedModule = s.header["module"].get<std::string>();
    if (!s.stream.open(tracePath)) {
        std::fprintf(stderr, "hostsim replay: cannot read %s\n", tracePath);
        return 2;
    }
    s.stream.front();
    s.stream.pop();  // the header, read above

    char full[MAX_PATH];
    GetFullPathNameA(outDir, sizeof full, full, nullptr);
    s.dataDir = std::string(full);
    if (!s.dataDir.empty() && s.dataDir.back() != '\\') s.dataDir += '\\';
    s.dataDir += "data\\";
    makeDirectories(s.dataDir.substr(0, s.dataDir.size() - 1));

    const char* base = std::strrchr(pluginPath, '\\');
    s.module = base ? base + 1 : pluginPath;
    Json hidden = s.header.value("missingOrdinals", Json::array());
    if (s.header.value("hostCallback", true) == false) hidden.push_back(30006);
    std::vector<uint16_t> hiddenOrdinals;
    for (const Json& o : hidden) hiddenOrdinals.push_back(o.get<uint16_t>());
    sim::hideOwnExports(hiddenOrdinals);
    s.plugin = LoadLibraryA(pluginPath);
    if (!s.plugin) {
        std::fprintf(stderr, "hostsim replay: cannot load %s (%lu)\n", pluginPath, GetLastError());
        return 1;
    }
    const Json& mask = s.header.value("featureMask", Json());
    if (mask.is_number()) sim::writeFeatureMask(s.plugin, mask.get<uint32_t>());
    // The recorded entries made one by one, each as the trace reaches it.
    while (const Held e = s.stream.front()) {
        const Json& event = e->event;
        if (event["event"] == "entry" && event["within"].is_null()) {
            s.stream.pop();
            makeEntry(e);
        } else if (event["event"] == "answer") {
            s.stream.pop();  // of an entry that was not made: said where it was not
        } else if (event["event"] == "lost") {
            break;
        } else {
            notMade("its entries are over");
        }
    }
    if (s.lost >= 0)
        std::fprintf(stderr, "hostsim replay: the trace lost its last %lld events (%s); every call up to them matched\n",
                     static_cast<long long>(s.lost), s.lostWhy.c_str());
    std::fflush(nullptr);
    return 0;
}

}  // extern "C"
