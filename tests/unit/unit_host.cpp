#include "unit_host.h"

#include <windows.h>

#include <sstream>

#include "host/binding.h"
#include "host/host.h"
#include "host/module_state.h"
#include "lodmar/control.h"
#include "plugin/attach.h"
#include "plugin/load_state.h"

namespace unit {

void resetPluginState() {
    plugin::resetLoadState();
}

void PluginInHost::load(const std::string& scenario) {
    resetPluginState();
    lodmar_ = testing_support::openHostOnly(scenario);
    plugin::onProcessAttach(GetModuleHandleA(nullptr));
    host::bindHostFunctions(host::moduleState.hostModule);
}

void PluginInHost::TearDown() {
    testing_support::closeHostOnly();
    resetPluginState();
}

int PluginInHost::live(const char* what) const {
    auto count = reinterpret_cast<decltype(&hostsim_count)>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(lodmar_), "hostsim_count")));
    return count(what);
}

long long PluginInHost::hostCalls(int ordinal) const {
    auto count = reinterpret_cast<decltype(&hostsim_callCount)>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(lodmar_), "hostsim_callCount")));
    return count(ordinal);
}

std::optional<std::string> PluginInHost::dataFile(const std::string& name) const {
    return testing_support::readFile(testing_support::hostOnlyOutDir() + "\\data\\" + name);
}

void PluginInHost::keys(const std::vector<std::string>& keys) {
    auto add = reinterpret_cast<decltype(&hostsim_addKeys)>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(lodmar_), "hostsim_addKeys")));
    ASSERT_EQ(add(testing_support::Json(keys).dump().c_str()), 0);
}

std::vector<testing_support::Json> PluginInHost::events(const char* kind) const {
    std::vector<testing_support::Json> found;
    for (const auto& e : transcript())
        if (e["event"] == kind) found.push_back(e);
    return found;
}

std::vector<testing_support::Json> PluginInHost::messageBoxes() const {
    std::vector<testing_support::Json> boxes;
    for (const auto& e : transcript())
        if (e["event"] == "messageBox") boxes.push_back(e);
    return boxes;
}

std::vector<testing_support::Json> PluginInHost::transcript() const {
    auto text = reinterpret_cast<decltype(&hostsim_transcript)>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(lodmar_), "hostsim_transcript")));
    std::vector<testing_support::Json> events;
    std::istringstream lines(text());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) events.push_back(testing_support::Json::parse(line));
    return events;
}

}  // namespace unit
