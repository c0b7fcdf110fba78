/*
 * Runs plug-in code against a simulated host that lives from load() to TearDown(). load() clears
 * the plug-in's state, opens the host and connects the two; the other methods queue keys for that
 * host or read what it recorded, so they need load() first. The event queries all filter the same
 * transcript.
 */
#include "unit_host.h"

#include <windows.h>

#include "host/binding.h"
#include "host/host.h"
#include "host/module_state.h"
#include "plugin/attach.h"
#include "plugin/load_state.h"

namespace unit {

void resetPluginState() {
    plugin::resetLoadState();
}

void PluginInHost::load(const std::string& scenario) {
    resetPluginState();
    lodmar_ = testing_support::openHostOnly(scenario);
    // The test program itself stands in as the plug-in's module. Binding reads
    // moduleState.hostModule, so it comes last.
    plugin::onProcessAttach(GetModuleHandleA(nullptr));
    host::bindHostFunctions(host::moduleState.hostModule);
}

void PluginInHost::TearDown() {
    testing_support::closeHostOnly();
    // The bound addresses belong to the closed host, so they are dropped with the rest of the
    // state.
    resetPluginState();
}

int PluginInHost::live(const char* what) const { return testing_support::hostOnlyCount(what); }

long long PluginInHost::hostCalls(int ordinal) const { return testing_support::hostOnlyCallCount(ordinal); }

std::optional<std::string> PluginInHost::dataFile(const std::string& name) const {
    return testing_support::dataFile(testing_support::hostOnlyOutDir(), name);
}

void PluginInHost::keys(const std::vector<std::string>& keys) {
    ASSERT_EQ(testing_support::hostOnlyAddKeys(keys), 0);
}

std::vector<testing_support::Json> PluginInHost::events(const char* kind) const {
    return testing_support::eventsOf(transcript(), kind);
}

std::vector<testing_support::Json> PluginInHost::messageBoxes() const { return events("messageBox"); }

std::vector<std::string> PluginInHost::messageTexts() const { return testing_support::messageTexts(messageBoxes()); }

std::vector<testing_support::Json> PluginInHost::transcript() const { return testing_support::hostOnlyTranscript(); }

}  // namespace unit
