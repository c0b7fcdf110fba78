// Registration's tests and unregistration, on the module state.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/module_state.h"
#include "host/table_descriptor.h"
#include "plugin/registration.h"
#include "support/event_sequence.h"
#include "unit_host.h"

namespace {

using testing_support::Json;
using testing_support::sequenceIs;
using unit::PluginInHost;

// The tests only compare this address and never call it. Returning 0 here and 1 in ourHook keeps
// the two bodies different, so a linker that folds identical functions cannot give both hooks one
// address.
int32_t PLUGIN_ENTRY_CALL previousHook(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
int32_t PLUGIN_ENTRY_CALL ourHook(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t, int32_t) {
    return 1;
}
int32_t PLUGIN_ENTRY_CALL callback(int32_t, int32_t) { return 0; }

// The altered size of table 201 gives the first answer of 1. After two descriptors change, both
// the second answer and the stored mismatch count must still be 1.
TEST_F(PluginInHost, RecordSizesAreComputedOnce) {
    load(R"({"host": {"recordSizes": {"201": 540}}})");
    EXPECT_EQ(plugin::checkRecordSizes(), 1);
    host::openTable(201)->recordSize = 536;  // the host's table changes afterwards
    host::openTable(48)->recordSize = 1;
    EXPECT_EQ(plugin::checkRecordSizes(), 1);
    EXPECT_EQ(host::moduleState.recordSizes.mismatches.count(), 1);
}

TEST_F(PluginInHost, RegistrationWritesTheNameAndRegisters) {
    load();
    unsigned char record[32];
    // The filler shows how far the write goes: the name takes bytes 0 to 13 and its zero byte is
    // at 14, so index 15 must keep 0xAA.
    std::fill(std::begin(record), std::end(record), 0xAA);
    EXPECT_EQ(plugin::registerPlugin(callback, record), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(record), "Raport WZ Dorv");
    EXPECT_EQ(record[15], 0xAA);  // only the name and its zero byte are written
    EXPECT_EQ(host::moduleState.hostCallback, callback);
}

// A null callback asks for unregistration. The hook state is set by hand here; the call must
// restore savedRecordHook and clear hookedTable, which leaves the second call no table to write
// to.
TEST_F(PluginInHost, UnregistrationPutsTheSavedHookBackOnce) {
    load();
    host::TableDescriptor* table45 = host::openTable(45);
    table45->recordHook = ourHook;
    host::moduleState.hookedTable = table45;
    host::moduleState.savedRecordHook = previousHook;

    EXPECT_EQ(plugin::registerPlugin(nullptr, nullptr), 0);
    EXPECT_EQ(table45->recordHook, previousHook);
    EXPECT_EQ(host::moduleState.hookedTable, nullptr);

    table45->recordHook = ourHook;  // a second unregistration writes no descriptor
    EXPECT_EQ(plugin::registerPlugin(nullptr, nullptr), 0);
    EXPECT_EQ(table45->recordHook, ourHook);
}

TEST_F(PluginInHost, UnregistrationRemovesTheEventHookOnlyWhenRegistered) {
    load();
    EXPECT_EQ(plugin::registerPlugin(nullptr, nullptr), 0);
    host::EventHandler slot = nullptr;
    // Any non-null link marks the event hook as registered, so a local slot is enough.
    host::moduleState.eventHookLink = &slot;
    EXPECT_EQ(plugin::registerPlugin(nullptr, nullptr), 0);
    EXPECT_NE(host::moduleState.eventHookLink, nullptr);  // not cleared
    // The first event comes from the call without a link, the other two from the call with one.
    EXPECT_TRUE(sequenceIs(transcript(),
                           {{{"event", "menuRemove"}, {"command", 31036}},
                            {{"event", "menuRemove"}, {"command", 31036}},
                            {{"event", "eventHookRemove"}, {"number", 537}}}));
}

}  // namespace
