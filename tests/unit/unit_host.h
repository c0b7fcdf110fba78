#pragma once
// Unit tests call the plug-in's internals with LODMAR loaded: the fixture builds the host's
// world from a scenario, resets the module state to a fresh load, and runs the attach work
// and the bindings against the simulated host.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

#include "support/run_outputs.h"
#include "support/scenario_run.h"

namespace unit {

class PluginInHost : public ::testing::Test {
protected:
    void TearDown() override;
    // Builds the host from the scenario (JSON text) and binds the plug-in to it.
    void load(const std::string& scenario = "{}");
    // The transcript LODMAR has written since load().
    std::vector<testing_support::Json> transcript() const;

    // How many of these the plug-in holds in the host now, named as hostsim_count takes them
    // (lodmar/control.h).
    int live(const char* what) const;
    // How many times the plug-in has called host function `ordinal` since load().
    long long hostCalls(int ordinal) const;
    // A file of the host's data directory, byte for byte; nothing when it does not exist. Named
    // in UTF-8 as testing_support::dataFile names it.
    std::optional<std::string> dataFile(const std::string& name) const;
    // Keys for the dialogs and lists the plug-in opens next.
    void keys(const std::vector<std::string>& keys);
    // The events of one kind so far.
    std::vector<testing_support::Json> events(const char* kind) const;
    // The messageBox events so far.
    std::vector<testing_support::Json> messageBoxes() const;
    // Their texts, in order.
    std::vector<std::string> messageTexts() const;

    void* lodmar_ = nullptr;
};

// Puts a function of the test's own into a host slot for the scope (a host service that
// throws, counts or records); the bound address comes back afterwards.
class SlotOverride {
public:
    template <class Fn>
    SlotOverride(host::Slot slot, Fn* replacement)
        : slot_(slot), saved_(host::address(slot)) {
        set(reinterpret_cast<void*>(replacement));
    }
    ~SlotOverride() { set(saved_); }
    SlotOverride(const SlotOverride&) = delete;
    SlotOverride& operator=(const SlotOverride&) = delete;
    void* original() const { return saved_; }

private:
    void set(void* address) { host::moduleState.slots[static_cast<std::size_t>(slot_)] = address; }
    host::Slot slot_;
    void* saved_;
};

// The plug-in's module state as at a fresh load, nothing bound.
void resetPluginState();

}  // namespace unit
