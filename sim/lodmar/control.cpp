// The control interface: a run from scenario to outputs.
#include "control.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "codepage.h"
#include "feature_record.h"
#include "interactive.h"
#include "services.h"
#include "state_file.h"
#include "steps.h"
#include "world.h"

namespace sim {

namespace {

// The data directory the next hostsim_open uses; empty for OUT\data.
std::string nextDataDirectory;

// Cuts a long message to fit and always ends it with a null: with errorSize 10, at most 9 bytes of
// text are kept. Without a buffer or a positive size the message is dropped.
void copyError(const std::string& message, char* error, int errorSize) {
    if (!error || errorSize <= 0) return;
    const std::size_t n = std::min<std::size_t>(message.size(), errorSize - 1);
    std::memcpy(error, message.data(), n);
    error[n] = '\0';
}

}  // namespace

}  // namespace sim

using namespace sim;

extern "C" {

int hostsim_open(const char* scenarioText, const char* outDir, char* error, int errorSize) {
    try {
        Scenario scenario = parseScenario(scenarioText);
        hideOwnExports(scenario.host.missingOrdinals);
        // The scenario is moved away here, so its missing ordinals have to be read before this
        // call. The chosen data directory is cleared only once the world is built; an open that
        // fails leaves it set for the next one.
        buildWorld(std::move(scenario), outDir, nextDataDirectory);
        nextDataDirectory.clear();
        forgetStepsRun();
        return 0;
    } catch (const ScenarioError& e) {
        // An empty list takes back the hiding asked for above.
        hideOwnExports({});
        copyError(e.message, error, errorSize);
        return 2;
    } catch (const std::exception& e) {
        copyError(std::string("cannot prepare the run: ") + e.what(), error, errorSize);
        return 1;
    }
}

// The module is stored even when null, and hostsim_run and hostsim_close test it before using the
// plug-in.
void hostsim_pluginLoaded(void* module, const char* path, unsigned long loadError) {
    try {
        World& w = world();
        w.plugin = module;
        w.pluginPath = path ? path : "";
        w.transcript.write({{"event", "load"},
                            {"plugin", windows1250ToUtf8(w.pluginPath)},
                            {"result", module ? 0 : static_cast<int64_t>(loadError)}});
        // A plug-in that did not load makes hostsim_close answer 1; the watches below need a
        // loaded module.
        if (!module) {
            world().failedRun = true;
            return;
        }
        watchDirectoryCreation(module);
        watchPluginHeap(module);
        watchTimer(module);
        // The mask is optional. When it cannot be written, a fault goes into the transcript and
        // failedRun is not set here.
        if (const auto mask = w.scenario.host.missingFeatures; mask && !writeFeatureMask(module, *mask))
            w.transcript.write({{"event", "fault"},
                                {"what", "the plug-in has no feature record to write the mask into"},
                                {"when", "load"}});
    } catch (...) {
        world().failedRun = true;
    }
}

void hostsim_run(void) {
    World& w = world();
    if (!w.plugin) return;  // nothing to drive
    w.memory.countingAllocations = true;
    for (std::size_t i = 0; i < w.scenario.steps.size(); ++i) {
        const Step& step = w.scenario.steps[i];
        // Each step has its own try: one that throws is recorded as a fault and the next still
        // runs, but the exit status becomes 1.
        try {
            runStep(step, i);
        } catch (const std::exception& e) {
            fault(e.what(), step.action);
            world().failedRun = true;
        }
    }
}

int hostsim_close(void) {
    World& w = world();
    try {
        if (w.plugin) {
            // The imports are restored while the module is still mapped, so this has to come
            // before FreeLibrary.
            restoreImports(w.plugin);
            FreeLibrary(static_cast<HMODULE>(w.plugin));
        }
        // Cleared before the state is gathered, so nothing after this uses the freed module.
        w.plugin = nullptr;
        std::ofstream(w.outDir + "\\steps.json", std::ios::binary) << stepsRunSoFar().dump(1) << "\n";
        std::ofstream(w.outDir + "\\state.json", std::ios::binary) << stateOf().dump(2) << "\n";  // the last
    } catch (...) {
        world().failedRun = true;
    }
    hideOwnExports({});
    const bool scriptErrors = w.transcript.scriptErrors();
    releaseWorld();
    // A failed run outranks script errors: with both, the answer is 1 and not 3.
    if (w.failedRun) return 1;
    return scriptErrors ? 3 : 0;
}

void hostsim_useDataDirectory(const char* dir) { nextDataDirectory = dir ? dir : ""; }

const char* hostsim_transcript(void) { return world().transcript.text().c_str(); }

int hostsim_addKeys(const char* keysJson) {
    try {
        const auto keys = nlohmann::json::parse(keysJson ? keysJson : "");
        if (!keys.is_array()) return 2;
        // Keys are gathered here first and queued only when all have passed: if the third of three
        // is refused, the answer is 2 and the first two are not queued either.
        std::vector<std::string> queued;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i].is_string()) return 2;
            queued.push_back(checkedKey(keys[i].get<std::string>(), "keys[" + std::to_string(i) + "]"));
        }
        for (std::string& k : queued) world().keys.push_back(std::move(k));
        return 0;
    } catch (...) {
        return 2;
    }
}

void hostsim_interactive(void) { startHandDriving(); }

long long hostsim_callCount(int ordinal) {
    const auto& calls = world().hostCalls;
    if (ordinal == 0) {
        long long all = 0;
        for (uint64_t count : calls) all += static_cast<long long>(count);
        return all;
    }
    // An ordinal that is negative or past the table answers 0, the same as a function never
    // called.
    return ordinal > 0 && static_cast<std::size_t>(ordinal) < calls.size() ? static_cast<long long>(calls[ordinal]) : 0;
}

// 0 means that nothing of this kind is held; -1 stands for an unknown or null name and also for an
// exception while counting.
int hostsim_count(const char* what) {
    try {
        const auto held = heldNamed(what ? what : "");
        return held ? countLive(*held) : -1;
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
