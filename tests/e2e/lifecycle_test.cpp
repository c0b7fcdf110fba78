// The plug-in in a host that does not keep to the expected order: one that initialises it
// after a refusal, loads the module again without unregistering it, or keeps calling hooks
// that were removed. A scenario for each of these, then a sweep of every step kind in every
// state the lifecycle reaches: the host never faults, nothing is held, no byte outside a
// record changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "host/host.h"
#include "support/event_sequence.h"
#include "support/run_checks.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/context.h"

namespace {

using testing_support::event;
using testing_support::fixture;
using testing_support::Json;
using testing_support::Run;
using testing_support::sequenceIs;

// No crash (the last step ran), no fault of the plug-in's (a byte outside a record, something
// held after a step, a write or a directory outside EXPORT), script errors only about keys.
void expectSound(const Run& run, const std::string& what) {
    CONTEXT(what);
    testing_support::expectRanThroughHoldingNothing(run, testing_support::Faults::none);
    for (const auto& e : run.of("scriptError"))
        EXPECT_NE(std::string(e["reason"]).find("key"), std::string::npos) << e.dump();
    EXPECT_EQ(run.state()["memoryBlocksLive"], 0);
}

struct RefusalCase {
    const char* name;
    Json host;  // what the host is like, over the fixture's
};

TEST(Lifecycle, InitialisationAfterARefusalAnswersMinusOneAndAddsNothing) {
    const RefusalCase cases[] = {
        {"RecordSizes", Json::object()},  // the fixture's own: table 44 too short for the note
        {"MissingDescriptorService", {{"recordSizes", Json::object()}, {"missingOrdinals", {52256}}}},
        {"MissingEventHookService", {{"recordSizes", Json::object()}, {"missingOrdinals", {52020}}}},
        {"MissingSilentFlag", {{"recordSizes", Json::object()}, {"missingOrdinals", {37974}}}},
        {"ModuleRefused", {{"recordSizes", Json::object()}, {"moduleCheck", {{"result", 3}, {"text", "Nie."}}}}},
        {"OtherVersion", {{"recordSizes", Json::object()}, {"interfaceVersion", 111}}},
    };
    for (const RefusalCase& c : cases) {
        CONTEXT(c.name);
        Json scenario = fixture("lifecycle/initialise_after_refusal.json");
        for (const auto& [key, value] : c.host.items()) scenario["host"][key] = value;
        const auto run = testing_support::runScenarioText(c.name, scenario.dump());
        expectSound(run, c.name);
        EXPECT_EQ(run.exitStatus, 0);
        // The table-45 field is the host's own: its hook answers the record events.
        EXPECT_TRUE(sequenceIs(run.events,
                               {event("register", {{"result", -1}}), event("initialise", {{"result", -1}}),
                                event("menuMissing", {{"command", 31036}}),
                                event("recordHook", {{"result", 5}, {"previousCalled", true}, {"note", "Dostawa rano"}}),
                                event("eventHookMissing", {{"number", 537}}),
                                event("menuRemove", {{"command", 31036}, {"caption", nullptr}}),
                                event("unregister", {{"result", 0}})}));
        const Json state = run.state();
        EXPECT_EQ(state["menu"], Json::array());
        EXPECT_EQ(state["eventHooks"], Json::array());
        EXPECT_EQ(state["recordHookInstalled"], false);
    }
}

TEST(Lifecycle, ModuleLoadedAgainWithoutUnregistrationIsNeverItsOwnPreviousHook) {
    const auto run = testing_support::runScenarioFile("lifecycle/reload_without_unregistration.json");
    expectSound(run, "reload");
    EXPECT_EQ(run.exitStatus, 0);
    // The fields held our own hooks: they are taken for "none", and the hooks still work.
    const auto hook = run.of("recordHook");
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_EQ(hook[0]["result"], 0);
    EXPECT_EQ(hook[0]["previousCalled"], false);
    EXPECT_EQ(std::string(hook[0]["note"]).rfind("Nr zam.:ZAM/7;", 0), 0u);
    const auto calls = run.of("eventHookCall");
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call["result"], 0);
        EXPECT_EQ(call["previousCalled"], false);
    }
    EXPECT_EQ(run.of("dialogCommand").size(), 2u);
    EXPECT_EQ(run.of("reload").at(0)["result"], 0);
}

TEST(Lifecycle, HooksCalledAfterUnregistrationHandOnToWhatWasPutBackOrAnswerZero) {
    const auto run = testing_support::runScenarioFile("lifecycle/stale_hooks_after_unregistration.json");
    expectSound(run, "stale");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(sequenceIs(
        run.events,
        {event("register", {{"result", 0}}), event("menuAdd"), event("eventHookAdd"), event("notice"),
         event("initialise", {{"result", 0}}), event("menuRemove"), event("eventHookRemove"),
         event("unregister", {{"result", 0}}),
         // The record hook hands on to the host's hook it put back; the event hook reads no
         // link the host has freed and answers 0.
         event("recordHook", {{"stale", true}, {"result", 5}, {"previousCalled", true}, {"note", "Dostawa rano"}}),
         event("eventHookCall", {{"stale", true}, {"kind", -2}, {"result", 0}, {"previousCalled", false}}),
         event("eventHookCall", {{"stale", true}, {"kind", 1}, {"result", 0}, {"previousCalled", false}}),
         event("eventHookMissing", {{"number", 537}}),
         // A second unregistration repeats both removals.
         event("menuRemove", {{"command", 31036}}), event("eventHookRemove", {{"number", 537}}),
         event("unregister", {{"result", 0}})}));
}

TEST(Lifecycle, OrderNumberReportObjectGoesBeforeTheHandOnOnceAPairMatched) {
    const auto run = testing_support::runScenarioFile("lifecycle/report_released_before_hand_on.json");
    expectSound(run, "report object");
    EXPECT_EQ(run.exitStatus, 0);
    const auto hooks = run.of("recordHook");
    ASSERT_EQ(hooks.size(), 5u);
    // Accepted, cancelled, prompt forbidden by the header: a pair matched, the object is gone.
    // No pair: handed on while it lives. Another event: no object at all.
    const int dialogBases[] = {0, 0, 0, 1, 0};
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        CONTEXT(i);
        EXPECT_EQ(hooks[i]["result"], 5);
        EXPECT_EQ(hooks[i]["previousCalled"], true);
        EXPECT_EQ(hooks[i]["previousHeld"]["dialogBases"], dialogBases[i]);
    }
}

// The sweep: a state reached by its steps, then one step of each kind, then the unload.
struct State {
    std::string name;
    Json host;                // over the base world's
    std::vector<Json> steps;  // that lead to the state
    bool registered = false;  // 30008(0) answers 0 there
};

const Json registerStep = {{"do", "register"}};
const Json initialiseStep = {{"do", "initialise"}};
const Json unregisterStep = {{"do", "unregister"}};
const Json reloadStep = {{"do", "reload"}};

Json changeHost(const char* field, Json value) { return {{"do", "changeHost"}, {field, std::move(value)}}; }

// The states in three groups, each swept as a test of its own.
enum class Group { orderly, refusedFromTheStart, refusedAfterReload };

const char* nameOf(Group group) {
    switch (group) {
    case Group::orderly: return "Orderly";
    case Group::refusedFromTheStart: return "RefusedFromTheStart";
    case Group::refusedAfterReload: return "RefusedAfterReload";
    }
    return "";
}

void PrintTo(Group group, std::ostream* os) { *os << nameOf(group); }

std::vector<State> states(Group group) {
    if (group == Group::orderly)
        return {
            {"NeverRegistered", {}, {}},
            {"Registered", {}, {registerStep}, true},
            {"Initialised", {}, {registerStep, initialiseStep}, true},
            {"Unregistered", {}, {registerStep, initialiseStep, unregisterStep}},
            {"RegisteredAgainAfterUnregistration", {}, {registerStep, initialiseStep, unregisterStep, registerStep}, true},
            {"InitialisationRefusedByTable45", {}, {registerStep, changeHost("recordSizes", {{"45", 514}}), initialiseStep}},
            {"Reloaded", {}, {registerStep, initialiseStep, reloadStep}},
            {"ReloadedRegistered", {}, {registerStep, initialiseStep, reloadStep, registerStep}, true},
            {"ReloadedInitialised", {}, {registerStep, initialiseStep, reloadStep, registerStep, initialiseStep}, true},
        };
    // Each reason of a refusal: from the start, or in a module loaded again into a host that
    // has changed, with the earlier module's hooks and menu entry still in place.
    std::vector<std::pair<std::string, Json>> reasons = {
        {"OtherVersion", {{"interfaceVersion", 113}}},
        {"ModuleRefused", {{"moduleCheck", {{"result", 1}, {"text", "Nie."}}}}},
        {"RecordSizes", {{"recordSizes", {{"44", 500}}}}},
    };
    for (uint16_t ordinal : host::bindingOrder)
        reasons.push_back({"Missing" + std::to_string(ordinal), {{"missingOrdinals", {ordinal}}}});
    std::vector<State> s;
    for (const auto& [why, host] : reasons) {
        if (group == Group::refusedFromTheStart) {
            s.push_back({"Refused" + why, host, {registerStep}});
            continue;
        }
        std::vector<Json> again = {registerStep, initialiseStep};
        for (const auto& [field, value] : host.items()) again.push_back(changeHost(field.c_str(), value));
        again.push_back(reloadStep);
        again.push_back(registerStep);
        s.push_back({"ReloadedAndRefused" + why, {}, again});
    }
    return s;
}

struct StepKind {
    const char* name;
    Json step;
    friend void PrintTo(const StepKind& k, std::ostream* os) { *os << k.name; }
};

const Json recordHookStep = {{"do", "recordHook"}, {"document", 1001}, {"event", 2001}, {"sub", 806}};
const Json eventHookStep = {{"do", "eventHook"},
                            {"number", 537},
                            {"controls", {{"0x4105", "DORV"}, {"0x4001", 0}}},
                            {"calls", {{{"code", 0}, {"kind", -2}}, {{"code", "Insert"}, {"kind", 1}, {"row", 0}}}}};

Json stale(Json step) {
    step["stale"] = true;
    return step;
}

// The event each step writes last, after what the plug-in did in it.
bool closesAStep(const Json& event) {
    static const std::set<std::string> closing = {
        "load", "unload", "reload", "register", "unregister", "initialise", "diagnostics", "fixedAnswers",
        "menuCommand", "menuMissing", "recordHook", "recordHookMissing", "eventHookCall", "eventHookMissing",
        "changeHost"};
    return closing.contains(event.get<std::string>());
}

class LifecycleSweep : public ::testing::TestWithParam<std::tuple<StepKind, Group>> {};

TEST_P(LifecycleSweep, EveryStateTakesTheStepSafely) {
    const Json base = fixture("faults/full_run.json");
    const StepKind& taken = std::get<0>(GetParam());
    const std::string kind = taken.name;
    for (const State& state : states(std::get<1>(GetParam()))) {
        Json scenario = base;
        for (const auto& [key, value] : state.host.items()) scenario["host"][key] = value;
        Json steps = state.steps;
        steps.push_back(taken.step);
        steps.push_back({{"do", "unload"}});
        scenario["steps"] = steps;
        const auto run = testing_support::runScenarioText(kind + "-" + state.name, scenario.dump());
        expectSound(run, state.name + ", then " + kind);
        if (kind != "Initialise") continue;
        // Only a registered plug-in is initialised; elsewhere 30008(0) adds nothing.
        const auto answers = run.of("initialise");
        ASSERT_FALSE(answers.empty()) << state.name;
        EXPECT_EQ(answers.back()["result"], state.registered ? 0 : -1) << state.name;
        if (state.registered || state.name == "InitialisationRefusedByTable45") continue;
        // Every event between the previous step's closing event and this answer came from 30008.
        const auto last = std::find_if(run.events.rbegin(), run.events.rend(),
                                       [](const Json& e) { return e["event"] == "initialise"; });
        for (auto e = std::next(last); e != run.events.rend() && !closesAStep((*e)["event"]); ++e)
            for (const char* added : {"menuAdd", "eventHookAdd", "notice", "messageBox"})
                EXPECT_NE((*e)["event"], added) << state.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LifecycleSweep,
    ::testing::Combine(
        ::testing::Values(StepKind{"Register", registerStep}, StepKind{"Initialise", initialiseStep},
                          StepKind{"Menu", {{"do", "menu"}, {"command", 31036}}}, StepKind{"RecordHook", recordHookStep},
                          StepKind{"EventHook", eventHookStep}, StepKind{"Diagnostics", {{"do", "diagnostics"}}},
                          StepKind{"Unregister", unregisterStep}, StepKind{"Reload", reloadStep},
                          StepKind{"StaleRecordHook", stale(recordHookStep)},
                          StepKind{"StaleEventHook", stale(eventHookStep)}),
        ::testing::Values(Group::orderly, Group::refusedFromTheStart, Group::refusedAfterReload)),
    [](const auto& row) {
        return std::string(std::get<0>(row.param).name) + "In" + nameOf(std::get<1>(row.param));
    });

// A host that loads and unloads the module more often than a process has thread-local slots
// (about a thousand): each unload gives back what its load took, and the last load registers,
// initialises and exports what a single load exports.
TEST(Lifecycle, ManyLoadsAndUnloadsLeaveTheHostAliveAndTheLastExportRight) {
    const Json full = fixture("faults/full_run.json");
    const Json& registration = full["steps"][0];
    const Json& initialisation = full["steps"][1];
    const Json& menu = full["steps"][2];
    ASSERT_EQ(menu["do"], "menu");
    Json once = full;
    once["steps"] = {registration, initialisation, menu};
    Json many = full;
    many["steps"] = {registration, initialisation};
    for (int i = 0; i < 1200; ++i) many["steps"].push_back(reloadStep);
    // The notice was answered once: the host does not show it again.
    Json initialisedAgain = initialisation;
    initialisedAgain.erase("keys");
    for (const Json& step : {registration, initialisedAgain, menu}) many["steps"].push_back(step);
    many["steps"].push_back({{"do", "unload"}});
    const auto single = testing_support::runScenarioText("once", once.dump());
    ASSERT_EQ(single.exitStatus, 0);
    const auto run = testing_support::runScenarioText("many", many.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    expectSound(run, "1,200 loads");
    EXPECT_EQ(run.of("reload").size(), 1200u);
    for (const auto& reload : run.of("reload")) ASSERT_EQ(reload["result"], 0) << reload;
    for (const char* name : {"EXPORT\\MAGAZYN GŁÓWNY\\1605.csv", "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv"}) {
        const auto file = testing_support::dataFile(run, name);
        ASSERT_TRUE(file.has_value()) << name;
        EXPECT_EQ(file, testing_support::dataFile(single, name)) << name;
    }
}

}  // namespace
