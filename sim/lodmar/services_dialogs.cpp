// The host's dialog service for the plug-in's dialogs: the resource block read by its format,
// fields bound to the data record (or held by the host), events driven by the step's keys,
// each opening drawn into the transcript. Also the event binder and its dispatch entries,
// control data, dialog commands and the pick lists.
#include <algorithm>
#include <cstring>
#include <map>

#include "codepage.h"
#include "dialog_block.h"
#include "dialog_screen.h"
#include "records.h"
#include "interactive.h"
#include "services.h"
#include "structured_exceptions.h"
#include "world.h"

namespace sim {

namespace {

constexpr int16_t okId = 20481, cancelId = 20482;
constexpr int16_t eventOpen = -2, eventChosen = 1;

// The binder in the caller's storage: its table, the owner, the dispatch entry, a mark.
struct BinderLayout {
    const void* const* table;
    void* owner;
    void* dispatch;
    uint32_t mark;
};
static_assert(sizeof(BinderLayout) <= eventBinderSize);
constexpr uint32_t binderMark = 0x444E4942;  // "BIND"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall: members of the host's classes
// The binder's second operation: its route, which is the binder itself.
LODMAR_MEMBER_CALL void* binderRoute(void* self) { return self; }
using OwnerOperation = int32_t(LODMAR_MEMBER_CALL*)(void* self, int32_t id, int32_t event);
LODMAR_MEMBER_CALL void binderNoOperation(void*) {}
#pragma GCC diagnostic pop
const void* const binderTable[2] = {reinterpret_cast<const void*>(&binderNoOperation),
                                    reinterpret_cast<const void*>(&binderRoute)};

using Dispatch = int32_t(LODMAR_CALL*)(void* owner, int32_t id, int32_t event);


const BinderLayout* liveBinder(const void* binder) {
    if (!binder || !dialogs().binders.count(const_cast<void*>(binder))) return nullptr;
    return static_cast<const BinderLayout*>(binder);
}

int32_t send(RunningDialog& d, int16_t id, int16_t event) {
    if (!d.dispatch) return 0;
    return reinterpret_cast<Dispatch>(d.dispatch)(d.owner, id, event);
}

const DialogItem* itemWithHotKey(const DialogDef& def, int32_t code) {
    for (const DialogItem& item : def.items)
        if (code != 0 && item.hotKey == code) return &item;
    return nullptr;
}

// A pick list's entries in the order it lists them.
std::vector<RecordValues> sortedBy(std::vector<RecordValues> items, const fields::Field& key) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const RecordValues& a, const RecordValues& b) { return a.number(key) < b.number(key); });
    return items;
}

// The field that a type: key names: decimal or 0x id, or #N, the N-th field in item order.
int fieldIndexOf(const RunningDialog& d, const std::string& name) {
    const auto& items = d.def->items;
    if (!name.empty() && name[0] == '#') {
        int n = std::atoi(name.c_str() + 1);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].isField() && --n == 0) return static_cast<int>(i);
        return -1;
    }
    const long id = std::strtol(name.c_str(), nullptr, 0);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].isField() && items[i].id == static_cast<int16_t>(id)) return static_cast<int>(i);
    return -1;
}

// Whether a number field can take the text: a whole number, nothing else.
bool isNumber(const std::string& text) {
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

void typeInto(RunningDialog& d, std::size_t index, const std::string& utf8) {
    const DialogItem& item = d.def->items[index];
    unsigned char* data = d.fieldData[index];
    if (item.isNumber()) {
        const auto value = static_cast<int16_t>(std::strtol(utf8.c_str(), nullptr, 10));
        std::memcpy(data, &value, sizeof value);
        return;
    }
    std::string text = utf8ToMazovia(utf8).value_or("");
    if (text.size() > item.maxLength) text.resize(item.maxLength);
    std::memcpy(data, text.c_str(), text.size() + 1);
}

// A caption of the dialog that names a key no item of it takes ("F2 Mag. źródłowy" in the
// report dialog): the label is drawn, but the key has no action in this host. Empty for none.
std::string labelWithoutAction(const DialogDef& def, int32_t code) {
    if (code == 0 || code == cancelKey || itemWithHotKey(def, code)) return {};
    for (const DialogItem& item : def.items) {
        const std::string caption = shownCaption(item.caption);
        if (keyCode(caption.substr(0, caption.find(' '))) == code) return caption;
    }
    return {};
}

// The keys the dialog's captions name that no item takes, for the key list.
std::vector<std::string> labelsWithoutAction(const DialogDef& def) {
    std::vector<std::string> labels;
    for (const DialogItem& item : def.items) {
        const std::string caption = shownCaption(item.caption);
        if (const std::string label = labelWithoutAction(def, keyCode(caption.substr(0, caption.find(' '))));
            !label.empty() && std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
    }
    return labels;
}

// Why the dialog cannot take a (known) key; empty when it can.
std::string refusal(const RunningDialog& d, const std::string& key) {
    const std::string dialog = "dialog " + std::to_string(d.def->number);
    if (const int32_t code = keyCode(key); code != 0) {
        if (code == cancelKey || itemWithHotKey(*d.def, code)) return {};
        if (const std::string label = labelWithoutAction(*d.def, code); !label.empty())
            return dialog + " has no item for key " + key + ": its label \"" + label +
                   "\" has no action in the simulated host";
        return dialog + " has no item for key " + key;
    }
    if (key.rfind("type:", 0) == 0) {
        const auto colon = key.find(':', 5);
        const int index = fieldIndexOf(d, key.substr(5, colon - 5));
        if (index < 0) return dialog + " has no field for " + key;
        if (d.def->items[static_cast<std::size_t>(index)].isNumber() && !isNumber(key.substr(colon + 1)))
            return dialog + "'s field " + key.substr(5, colon - 5) + " takes a number, not \"" + key.substr(colon + 1) + "\"";
        return {};
    }
    if (key.rfind("event:", 0) == 0) return {};
    return dialog + " cannot take key " + key;
}

// What a field holds, for a person: the number, or the text.
std::string fieldText(const RunningDialog& d, std::size_t index) {
    const DialogItem& item = d.def->items[index];
    if (item.isNumber()) {
        int16_t n;
        std::memcpy(&n, d.fieldData[index], sizeof n);
        return std::to_string(n);
    }
    const char* text = reinterpret_cast<const char*>(d.fieldData[index]);
    return mazoviaToUtf8(std::string(text, strnlen(text, item.maxLength)));
}

// Under a dialog drawn for a person: the keys it takes, and its fields by number, each after
// the caption that stands before it.
std::vector<std::string> withKeys(std::vector<std::string> screen, const RunningDialog& d) {
    const auto& items = d.def->items;
    std::string keys = "keys:";
    for (const DialogItem& item : items)
        if (const std::string name = keyName(item.hotKey); !name.empty() && item.hotKey != cancelKey) keys += " " + name;
    screen.push_back(keys + " " + keyName(cancelKey));
    for (const std::string& label : labelsWithoutAction(*d.def))
        screen.push_back("  (\"" + label + "\": " + label.substr(0, label.find(' ')) +
                         " has no action in the simulated host)");
    int n = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].isField()) continue;
        if (n == 0) screen.push_back("fields (type:#N:TEXT fills field N and confirms it):");
        std::string line = "  #" + std::to_string(++n);
        if (i > 0 && items[i - 1].kind == 3 && !shownCaption(items[i - 1].caption).empty())
            line += " " + shownCaption(items[i - 1].caption);
        screen.push_back(line + " [" + fieldText(d, i) + "]");
    }
    return screen;
}

// Runs one dialog from the step's keys; answers the id that ended it.
int16_t runDialog(const unsigned char* resources, int32_t number, void* data, void* owner, void* dispatch) {
    World& w = world();
    std::string error;
    const auto block = parseDialogBlock(resources, error);
    if (!block) {
        fault("the dialog block cannot be read: " + error, "dialog");
        w.failedRun = true;
        return cancelId;
    }
    const DialogDef* def = block->find(number);
    if (!def) {
        fault("the dialog block has no dialog " + std::to_string(number), "dialog");
        w.failedRun = true;
        return cancelId;
    }

    RunningDialog d;
    d.def = def;
    d.owner = owner;
    d.dispatch = dispatch;
    d.fieldData.assign(def->items.size(), nullptr);
    d.ownData.reserve(def->items.size());  // field data pointers stay valid
    std::size_t offset = 0;
    for (std::size_t i = 0; i < def->items.size(); ++i) {
        const DialogItem& item = def->items[i];
        if (!item.isField()) continue;
        if (data) {
            d.fieldData[i] = static_cast<unsigned char*>(data) + offset;
        } else {
            d.ownData.emplace_back(item.dataSize(), 0);
            d.fieldData[i] = d.ownData.back().data();
        }
        offset += item.dataSize();
    }
    w.dialogs.running.push_back(&d);

    send(d, static_cast<int16_t>(number), eventOpen);
    w.transcript.write({{"event", "dialog"}, {"number", number}, {"title", mazoviaToUtf8(def->title)},
                        {"screen", drawDialog(d)}});

    int16_t answer = cancelId;
    for (bool open = true; open;) {
        askForKey([&] { return withKeys(drawDialog(d), d); }, [&](const std::string& key) { return refusal(d, key); });
        if (w.keys.empty()) {
            scriptError("dialog " + std::to_string(number) + " is open and no key is left");
            break;
        }
        const std::string key = w.keys.front();
        w.keys.pop_front();
        if (const std::string why = refusal(d, key); !why.empty()) {
            scriptError(why);
            break;
        }
        if (const int32_t code = keyCode(key); code != 0) {
            const DialogItem* item = itemWithHotKey(*def, code);
            if (code == cancelKey) {
                if (item) send(d, item->id, eventChosen);
                break;
            }
            const int32_t handled = send(d, item->id, eventChosen);
            if (handled == 0 && item->kind == 0 && (item->id == okId || item->id == cancelId)) {
                answer = item->id;
                open = false;
            }
            continue;
        }
        if (key.rfind("type:", 0) == 0) {
            const auto colon = key.find(':', 5);
            const auto index = static_cast<std::size_t>(fieldIndexOf(d, key.substr(5, colon - 5)));
            typeInto(d, index, key.substr(colon + 1));
            send(d, def->items[index].id, eventChosen);
            continue;
        }
        int id = 0, code = 0;  // event:ID:CODE
        std::sscanf(key.c_str() + 6, "%i:%i", &id, &code);
        send(d, static_cast<int16_t>(id), static_cast<int16_t>(code));
    }
    w.transcript.write({{"event", "dialogEnd"}, {"number", number}, {"answer", answer}, {"screen", drawDialog(d)}});
    w.dialogs.running.pop_back();
    return answer;
}

// The next key must answer a pick list: its text after "pick:" ("cancel" for the cancel key
// too), or nothing. Typed or scripted, only what the list lists is taken.
std::optional<std::string> pickKey(const char* list, const std::vector<PickEntry>& entries) {
    World& w = world();
    std::vector<PickEntry> shown = entries;
    shown.push_back({"pick:cancel", "(no choice)"});
    const auto refusal = [&](const std::string& key) {
        if (keyCode(key) == cancelKey) return std::string();
        for (const PickEntry& e : shown)
            if (key == e.key) return std::string();
        return std::string("the ") + list + " list cannot take key " + key + ": pick one of its entries";
    };
    askForKey([&] { return drawPickList(std::string(list) + " list", shown); }, refusal);
    if (w.keys.empty() || (w.keys.front().rfind("pick:", 0) != 0 && keyCode(w.keys.front()) != cancelKey)) {
        scriptError(std::string("the ") + list + " list is open and the next key is " +
                    (w.keys.empty() ? "missing" : "\"" + w.keys.front() + "\""));
        if (!w.keys.empty()) w.keys.pop_front();
        return std::nullopt;
    }
    const std::string key = w.keys.front();
    w.keys.pop_front();
    if (const std::string why = refusal(key); !why.empty()) {
        scriptError(why);
        return std::nullopt;
    }
    return keyCode(key) == cancelKey ? std::string("cancel") : key.substr(5);
}

}  // namespace

// 20972: construct an event binder in the caller's storage for an owner and a dispatch entry.
void* Service<20972>::call(void* binder, void* owner, const void* dispatch) {
    const BinderLayout layout{binderTable, owner, const_cast<void*>(dispatch), binderMark};
    std::memcpy(binder, &layout, sizeof layout);
    dialogs().binders.insert(binder);
    return binder;
}

// 20973: destroy the binder.
void Service<20973>::call(void* binder) {
    if (!dialogs().binders.erase(binder)) {
        fault("20973 given storage that holds no event binder", "destroy binder");
        return;
    }
    std::memset(binder, 0, sizeof(BinderLayout));
}

int32_t dispatchEvent(uint16_t ordinal, void* owner, int32_t id, int32_t event) {
    // 20936 hands events to the owner's operation 1 (report dialog), 20928 to operation 3.
    const std::size_t entry = ordinal == 20936 ? 1 : 3;
    const auto* table = *static_cast<const void* const* const*>(owner);
    const auto operation = reinterpret_cast<OwnerOperation>(const_cast<void*>(table[entry]));
    int32_t answer = 0;
    intoPlugin(entry == 1 ? "reportDialog" : "settingsDialog", [&] { answer = operation(owner, id, event); });
    return answer;
}

// 24007: run a plug-in dialog with an owner; events reach it through the route.
int16_t Service<24007>::call(void* owner, const void* resources, int32_t number, void* data, void* route) {
    const BinderLayout* binder = liveBinder(route);
    if (!binder || binder->owner != owner) {
        fault("24007 given a route that no live binder of this owner gave", "dialog");
        return cancelId;
    }
    return runDialog(static_cast<const unsigned char*>(resources), number, data, owner, binder->dispatch);
}

// 52026: run a plug-in dialog without an owner: no handler, a button ends it.
int16_t Service<52026>::call(const void* resources, int32_t number, void* data, int32_t) {
    return runDialog(static_cast<const unsigned char*>(resources), number, data, nullptr, nullptr);
}

// 52033: the data of a control of the innermost running dialog; null when it has none.
void* Service<52033>::call(int32_t id) {
    DialogService& ds = dialogs();
    if (ds.running.empty()) {
        // The host's own dialog that event hook 537 serves.
        if (!ds.hookControls.open) return nullptr;
        if (id == 0x4105) return ds.hookControls.symbol;
        if (id == 0x4001) return &ds.hookControls.row;
        return nullptr;
    }
    RunningDialog& d = *ds.running.back();
    for (std::size_t i = 0; i < d.def->items.size(); ++i)
        if (d.def->items[i].isField() && d.def->items[i].id == static_cast<int16_t>(id)) return d.fieldData[i];
    return nullptr;
}

// 52034: a command to the running dialog; recorded.
void Service<52034>::call(int32_t a, int32_t b, int32_t c) {
    world().transcript.write({{"event", "dialogCommand"}, {"args", {a, b, c}}});
}

// 52337: the warehouse list, answered by a pick key: the number chosen, or -1.
int16_t Service<52337>::call(int32_t start, int32_t, int32_t) {
    int16_t answer = -1;
    std::vector<PickEntry> entries;
    constexpr const fields::Field& number = fields::warehouse["number"];
    for (const RecordValues& wh : sortedBy(world().scenario.warehouses, number))
        entries.push_back({"pick:" + std::to_string(wh.number(number)), mazoviaToUtf8(wh.text(fields::warehouse["name"])),
                           wh.number(number) == start});
    if (const auto pick = pickKey("warehouse", entries); pick && *pick != "cancel")
        answer = static_cast<int16_t>(std::atoi(pick->c_str()));
    world().transcript.write({{"event", "pickList"}, {"list", "warehouse"}, {"start", start}, {"answer", answer}});
    return answer;
}

// 51665: the counterparty list, answered by a pick key with the id chosen: its record goes
// into table 35's buffer and the answer is its position from 0; -1 when cancelled.
int32_t Service<51665>::call(int32_t, int32_t, int32_t) {
    World& w = world();
    int32_t answer = -1;
    std::vector<PickEntry> entries;
    constexpr const fields::Field& idField = fields::counterparty["id"];
    for (const RecordValues& c : sortedBy(w.scenario.counterparties, idField))
        entries.push_back({"pick:" + std::to_string(c.number(idField)), mazoviaToUtf8(c.text(fields::counterparty["symbol"])) +
                                                                       "  " + mazoviaToUtf8(c.text(fields::counterparty["name"]))});
    if (const auto pick = pickKey("counterparty", entries); pick && *pick != "cancel") {
        const int32_t id = std::atoi(pick->c_str());
        const auto& list = w.store.data.counterpartiesById;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (counterpartyId(list[i]) != id) continue;
            if (Table* t = findTable(35)) placeRecord(*t, list[i]);
            answer = static_cast<int32_t>(i);
        }
    }
    w.transcript.write({{"event", "pickList"}, {"list", "counterparty"}, {"start", nullptr}, {"answer", answer}});
    return answer;
}

// 51544: adjust a warehouse number by the scenario's table for the mode; unchanged otherwise.
int16_t Service<51544>::call(int32_t number, int32_t mode) {
    const auto& adjust = world().scenario.host.warehouseAdjust;
    if (auto m = adjust.find(mode); m != adjust.end())
        if (auto to = m->second.find(number); to != m->second.end()) return static_cast<int16_t>(to->second);
    return static_cast<int16_t>(number);
}

}  // namespace sim
