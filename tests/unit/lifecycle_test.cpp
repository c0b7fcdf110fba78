// What each entry point may do in each state of the lifecycle. With no host function bound,
// every entry reached in a state it does not serve gives its answer without calling the host
// (a call through an empty slot would fault the test); and no hand-on ever reaches the
// plug-in's own hook.
#include <gtest/gtest.h>

#include "export/menu_entry.h"
#include "hooks/order_number_hook.h"
#include "hooks/wz_marking_hook.h"
#include "host/binding.h"
#include "host/host.h"
#include "host/module_state.h"
#include "plugin/exports.h"
#include "unit_host.h"

namespace {

using host::Lifecycle;
using unit::PluginInHost;

int previousCalls = 0;

int32_t PLUGIN_ENTRY_CALL previousHook(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t) {
    ++previousCalls;
    return 5;
}

int16_t PLUGIN_ENTRY_CALL previousHandler(int32_t, int32_t) {
    ++previousCalls;
    return 7;
}

int32_t PLUGIN_ENTRY_CALL callback(int32_t, int32_t) { return 0; }

struct StateCase {
    const char* name;
    Lifecycle state;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

class OutOfState : public ::testing::TestWithParam<StateCase> {
protected:
    void SetUp() override {
        unit::resetPluginState();
        host::moduleState.bindingMisses.missingCount = static_cast<int32_t>(host::slotCount);
        previousCalls = 0;
        host::moduleState.lifecycle = GetParam().state;
    }
    void TearDown() override { unit::resetPluginState(); }
};

TEST_P(OutOfState, NoEntryCallsAnUnboundHostFunction) {
    EXPECT_EQ(initialisePluginExport(0), -1);
    EXPECT_EQ(exporting::runReportCommand(), 0);
    EXPECT_EQ(hooks::WzMarkingHook(0, -2), 0);
    EXPECT_EQ(hooks::WzMarkingHook(0x5200, 1), 0);
    // The record hook hands on to what it put back, or answers 0.
    EXPECT_EQ(hooks::OrderNumberHook(2001, 806, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    host::moduleState.savedRecordHook = previousHook;
    EXPECT_EQ(hooks::OrderNumberHook(2001, 806, 0, 0, 0, 0, 0, 0, 0, 0, 0), 5);
    EXPECT_EQ(previousCalls, 1);
    EXPECT_EQ(initialisePluginExport(1), 0);                 // diagnostics without their box
    EXPECT_EQ(registerPluginExport(nullptr, nullptr), 0);    // unregistration
    EXPECT_EQ(registerPluginExport(callback, nullptr), -1);  // refused before any host call
    EXPECT_EQ(host::moduleState.lifecycle, Lifecycle::refused);
}

TEST_P(OutOfState, EventHookNeverReadsItsLink) {
    // What the host freed: a call through it would not return.
    static host::EventHandler freedSlot = previousHandler;
    host::moduleState.eventHookLink = &freedSlot;
    host::moduleState.eventHookRegistered = true;
    EXPECT_EQ(hooks::WzMarkingHook(0, -2), 0);
    EXPECT_EQ(hooks::WzMarkingHook(0x3C00, 1), 0);
    EXPECT_EQ(previousCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, OutOfState,
                         ::testing::Values(StateCase{"NeverRegistered", Lifecycle::loaded},
                                           StateCase{"Refused", Lifecycle::refused},
                                           StateCase{"Unregistered", Lifecycle::unregistered}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PluginInHost, RegisteredButNotInitialisedHooksOnlyHandOn) {
    load();
    host::moduleState.lifecycle = Lifecycle::registered;
    host::moduleState.savedRecordHook = previousHook;
    previousCalls = 0;
    EXPECT_EQ(hooks::OrderNumberHook(2001, 806, 0, 0, 0, 0, 0, 0, 0, 0, 0), 5);
    EXPECT_EQ(hooks::WzMarkingHook(0, -2), 0);
    EXPECT_EQ(exporting::runReportCommand(), 0);
    EXPECT_EQ(previousCalls, 1);
    EXPECT_EQ(live("dialogBases"), 0);
    EXPECT_TRUE(transcript().empty());  // nothing asked of the host
}

TEST_F(PluginInHost, InitialisationOnlyFromTheRegisteredState) {
    load(R"({"settings": {"ExportWZDorv": {"Pytaj": "1"}}})");
    EXPECT_EQ(initialisePluginExport(0), -1);  // never registered
    EXPECT_TRUE(transcript().empty());
    unsigned char record[32];
    ASSERT_EQ(registerPluginExport(callback, record), 0);
    EXPECT_EQ(host::moduleState.lifecycle, Lifecycle::registered);
    EXPECT_EQ(initialisePluginExport(0), 0);
    EXPECT_EQ(host::moduleState.lifecycle, Lifecycle::initialised);
    EXPECT_EQ(initialisePluginExport(0), 0);  // already: nothing again
    EXPECT_EQ(events("menuAdd").size(), 1u);
    // A registration while initialised leaves what is in place at work.
    ASSERT_EQ(registerPluginExport(callback, record), 0);
    EXPECT_EQ(host::moduleState.lifecycle, Lifecycle::initialised);
    ASSERT_EQ(registerPluginExport(nullptr, nullptr), 0);
    EXPECT_EQ(initialisePluginExport(0), -1);  // unregistered
    EXPECT_EQ(events("menuAdd").size(), 1u);
    // A new registration counts.
    ASSERT_EQ(registerPluginExport(callback, record), 0);
    EXPECT_EQ(initialisePluginExport(0), 0);
    EXPECT_EQ(events("menuAdd").size(), 2u);
    EXPECT_EQ(events("eventHookAdd").size(), 2u);
}

TEST_F(PluginInHost, OwnHookInTheFieldIsSavedAsNoPreviousHook) {
    load(R"({"settings": {"ExportWZDorv": {"Pytaj": "1"}}})");
    // What a module loaded again without unregistration finds in the host.
    host::openTable(45)->recordHook = &hooks::OrderNumberHook;
    unsigned char record[32];
    ASSERT_EQ(registerPluginExport(callback, record), 0);
    ASSERT_EQ(initialisePluginExport(0), 0);
    EXPECT_EQ(host::moduleState.savedRecordHook, nullptr);
    EXPECT_EQ(hooks::OrderNumberHook(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);  // handed on to nobody
    // The event hook's previous handler is our own.
    static host::EventHandler ownSlot = &hooks::WzMarkingHook;
    host::moduleState.eventHookLink = &ownSlot;
    EXPECT_EQ(hooks::WzMarkingHook(0x3C00, 1), 0);
    ASSERT_EQ(registerPluginExport(nullptr, nullptr), 0);
    EXPECT_EQ(host::openTable(45)->recordHook, nullptr);
}

}  // namespace
