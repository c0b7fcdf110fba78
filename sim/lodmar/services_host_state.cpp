// The host's menu, state word, record and event hooks, notices and settings store.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include <cmath>

#include "codepage.h"
#include "dialog_screen.h"
#include "feature_record.h"
#include "interactive.h"
#include "services.h"
#include "world.h"

namespace sim {

namespace {

// Copying the bytes out lets a field sit at an unaligned offset, where a cast pointer could not be
// read portably. Nothing checks the length: the caller must know that offset plus sizeof(T) stays
// inside the record, as a uint32_t at 16 just fits a 20-byte menu entry.
template <class T>
T readAt(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

}  // namespace

// 52081: add the plug-in's menu entry, as its 20-byte record gives it.
void Service<52081>::call(const void* entry) {
    World& w = world();
    const auto* caption = readAt<const char*>(entry, menuEntryCaption);
    HostState::MenuItem item{readAt<uint16_t>(entry, menuEntryCommand), caption ? caption : "",
                         readAt<int32_t(PLUGIN_CALL*)()>(entry, menuEntryCall)};
    w.transcript.write({{"event", "menuAdd"},
                        {"command", item.command},
                        {"caption", mazoviaToUtf8(item.caption)},
                        {"hotKey", std::string(1, readAt<char>(entry, menuEntryHotKey))},
                        {"fixed", {readAt<uint16_t>(entry, 0), readAt<uint8_t>(entry, 2),
                                   readAt<uint16_t>(entry, 10), readAt<uint32_t>(entry, 16)}}});
    w.state.menu.push_back(item);
}

// 52082: remove the menu entry with this command.
void Service<52082>::call(int32_t command) {
    World& w = world();
    // The search runs from the front, so of two entries with the same command the one added
    // earlier goes.
    auto it = std::find_if(w.state.menu.begin(), w.state.menu.end(), [&](const auto& m) { return m.command == command; });
    // Stays null when no entry matches, so the transcript still shows the attempt and tells it
    // from an entry with an empty caption.
    nlohmann::ordered_json caption = nullptr;
    if (it != w.state.menu.end()) {
        // The caption must be taken before the erase, which invalidates the iterator.
        caption = mazoviaToUtf8(it->caption);
        w.state.menu.erase(it);
    }
    w.transcript.write({{"event", "menuRemove"}, {"command", command}, {"caption", caption}});
}

// 32300 and 32408: the host's state word.
uint16_t Service<32300>::call() { return hostState().stateWord; }

void Service<32408>::call(int32_t mask, int32_t set) {
    World& w = world();
    const auto bits = static_cast<uint16_t>(mask);
    // A nonzero set turns the mask's bits on, zero turns them off, and the other bits keep their
    // value: word 0x0005 with mask 0x0004 and set 0 becomes 0x0001. Mask bits above the low 16 are
    // dropped.
    w.state.stateWord = static_cast<uint16_t>(set ? (w.state.stateWord | bits) : (w.state.stateWord & ~bits));
    w.transcript.write({{"event", "stateWord"}, {"value", w.state.stateWord}});
}

// 52020: register an event hook; the answer is the slot of the handler registered before
// under that number (null in the slot when there was none), never null itself.
EventHandler* Service<52020>::call(int32_t number, EventHandler handler) {
    World& w = world();
    EventHandler before = nullptr;
    // Searching from the back finds the latest registration under the number, so handlers chain
    // newest to oldest. The host's own previousEventHandler stands in only for 537, and only when
    // the scenario configures it and no hook is registered there yet.
    if (auto it = std::find_if(w.state.eventHooks.rbegin(), w.state.eventHooks.rend(), [&](const auto& h) { return h.number == number; });
        it != w.state.eventHooks.rend())
        before = it->handler;
    else if (number == 537 && w.scenario.host.previousEventHandler)
        before = &previousEventHandler;
    // The slot is allocated on its own, so the address answered below stays good when eventHooks
    // moves its elements.
    w.state.eventHooks.push_back({number, handler, std::make_unique<EventHandler>(before)});
    w.state.installedEventHandlers[number] = handler;
    w.transcript.write({{"event", "eventHookAdd"}, {"number", number}});
    return w.state.eventHooks.back().previous.get();
}

// 52021: remove the event hook registered last under this number. The slot its registration
// answered is freed: from now on it holds a handler that faults when called.
void Service<52021>::call(int32_t number) {
    World& w = world();
    auto it = std::find_if(w.state.eventHooks.rbegin(), w.state.eventHooks.rend(), [&](const auto& h) { return h.number == number; });
    if (it != w.state.eventHooks.rend()) {
        *it->previous = w.state.freedHandler;
        w.state.freedSlots.push_back(std::move(it->previous));
        // A reverse iterator's base() points one element past the one it names, so it is advanced
        // first: for the last of three hooks, next(it).base() is index 2.
        w.state.eventHooks.erase(std::next(it).base());
    }
    w.transcript.write({{"event", "eventHookRemove"}, {"number", number}});
}

// 52023: a host notice; its answer comes from the next key, "notice:N".
void Service<52023>::call(int32_t number, int16_t* answer, int32_t reserved, const char* text) {
    World& w = world();
    // The second function checks a key: an empty string accepts it, other text says why it is
    // refused.
    askForKey([&] { return drawNotice(number, text ? mazoviaToUtf8(text) : ""); }, [&](const std::string& key) {
        return key.rfind("notice:", 0) == 0 ? ""
                                            : "notice " + std::to_string(number) + " cannot take key " + key +
                                                  ": it takes notice:N, the answer it leaves";
    });
    if (w.keys.empty() || w.keys.front().rfind("notice:", 0) != 0) {
        scriptError("notice " + std::to_string(number) + " is shown and the next key is " +
                    (w.keys.empty() ? std::string("missing") : "\"" + w.keys.front() + "\""));
        // A key of the wrong kind is used up too, so it does not stay at the front for the next
        // question.
        if (!w.keys.empty()) w.keys.pop_front();
    } else {
        // The number starts after the seven characters of "notice:", so "notice:2" leaves 2;
        // without digits atoi gives 0. A null answer skips the store, but the key is still
        // consumed.
        if (answer) *answer = static_cast<int16_t>(std::atoi(w.keys.front().c_str() + 7));
        w.keys.pop_front();
    }
    w.transcript.write({{"event", "notice"}, {"number", number}, {"text", hostText(text)},
                        {"answer", answer ? nlohmann::ordered_json(*answer) : nullptr},
                        {"screen", drawNoticeBox(text ? mazoviaToUtf8(text) : "")}, {"reserved", reserved}});
}

// Answers 0 when at least one field was converted, and 1 when the section or key is absent or the
// text does not fit the format. Looking up with find keeps a failed read from creating entries.
int16_t settingsRead(const char* section, const char* key, const char* format, va_list args) {
    HostState& host = hostState();
    const auto s = host.settings.find(mazoviaToUtf8(section ? section : ""));
    if (s == host.settings.end()) return 1;
    const auto k = s->second.find(mazoviaToUtf8(key ? key : ""));
    if (k == s->second.end()) return 1;
    // The store holds UTF-8 while the plug-in expects Mazovia; a value that cannot be converted is
    // scanned as stored.
    const std::string value = utf8ToMazovia(k->second).value_or(k->second);
    return std::vsscanf(value.c_str(), format, args) >= 1 ? 0 : 1;
}

int16_t settingsWrite(const char* section, const char* key, const std::string& value) {
    // Indexing creates a missing section or key and replaces an existing value; null names count
    // as empty, matching settingsRead.
    hostState().settings[mazoviaToUtf8(section ? section : "")][mazoviaToUtf8(key ? key : "")] = mazoviaToUtf8(value);
    return 0;
}

PLUGIN_CALL int32_t previousRecordHook(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                                             int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10,
                                             int32_t a11) {
    World& w = world();
    // The arguments and what is held at this moment are kept, so that the call can be examined
    // after it returns.
    w.state.previousRecordCall = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11};
    w.state.previousHeld = heldNow();
    return w.scenario.host.previousRecordHook ? w.scenario.host.previousRecordHook->result : 0;
}

PLUGIN_CALL int16_t previousEventHandler(int32_t code, int32_t kind) {
    World& w = world();
    w.state.previousEventCall = {code, kind};
    w.state.previousHeld = heldNow();
    return static_cast<int16_t>(w.scenario.host.previousEventHandler ? w.scenario.host.previousEventHandler->result : 0);
}

namespace {

using SleepFn = void(WINAPI*)(DWORD);
using TickCountFn = DWORD(WINAPI*)();
SleepFn systemSleep = nullptr;
TickCountFn systemTickCount = nullptr;

// With a timer step configured, no real time passes: the request is rounded up to whole steps and
// added to the simulated clock. With a step of 10, Sleep(1) advances it by 10 and Sleep(0) by
// nothing. Without a step the system's Sleep does the waiting; the counters grow either way.
void WINAPI pluginSleep(DWORD milliseconds) {
    PluginTimer& t = world().timer;
    ++t.sleeps;
    t.askedMs += milliseconds;
    if (const auto step = world().scenario.host.timerStepMs) {
        t.clockMs += std::ceil(milliseconds / *step) * *step;
        return;
    }
    if (systemSleep) systemSleep(milliseconds);
}

// In simulated time the tick moves only as pluginSleep advances the clock, so a loop polling it
// without sleeping sees no progress. Fractions of a millisecond are cut off here but kept in
// clockMs.
DWORD WINAPI pluginTickCount() {
    const World& w = world();
    if (!w.scenario.host.timerStepMs) return systemTickCount ? systemTickCount() : GetTickCount();
    return w.timer.startTick + static_cast<DWORD>(w.timer.clockMs);
}

}  // namespace

void watchTimer(void* plugin) {
    // Taken before the imports are replaced, so the plug-in's first simulated tick already has its
    // starting point.
    world().timer.startTick = GetTickCount();
    // replaceImport hands back the address it displaced, which pluginSleep needs to pass real
    // waits on; on null the stored pointer is left alone.
    if (void* system = replaceImport(plugin, "kernel32.dll", "Sleep", reinterpret_cast<void*>(&pluginSleep)))
        systemSleep = reinterpret_cast<SleepFn>(system);
    if (void* system = replaceImport(plugin, "kernel32.dll", "GetTickCount", reinterpret_cast<void*>(&pluginTickCount)))
        systemTickCount = reinterpret_cast<TickCountFn>(system);
}

}  // namespace sim
