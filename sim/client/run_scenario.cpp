/*
 * Runs one scenario from loading LODMAR to collecting its transcript, calling LODMAR only through
 * function pointers looked up by name. The scenario text is first searched for an absent host,
 * because that decides whether the plug-in loads before LODMAR or after the world is open. The
 * control calls then follow a fixed order: data directory, open, plug-in loaded, run, close,
 * transcript. Until LODMAR is told of the plug-in, each early return must free it here.
 */
#include "run_scenario.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include "lodmar/control.h"

namespace simclient {

namespace {

// The pointer types are taken from the declarations in control.h, so a changed signature there
// carries over here. decltype does not evaluate its operand, so this needs no import of LODMAR.
struct Control {
    decltype(&hostsim_open) open;
    decltype(&hostsim_pluginLoaded) pluginLoaded;
    decltype(&hostsim_run) run;
    decltype(&hostsim_close) close;
    decltype(&hostsim_transcript) transcript;
    decltype(&hostsim_interactive) interactive;
    decltype(&hostsim_useDataDirectory) useDataDirectory;
};

// GetProcAddress gives null for a name the module does not export, and a single null makes the
// whole bind fail. No call is made through a partly filled Control.
bool bind(HMODULE lodmar, Control& c) {
    auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(lodmar, name)); };
    c.open = reinterpret_cast<decltype(c.open)>(get("hostsim_open"));
    c.pluginLoaded = reinterpret_cast<decltype(c.pluginLoaded)>(get("hostsim_pluginLoaded"));
    c.run = reinterpret_cast<decltype(c.run)>(get("hostsim_run"));
    c.close = reinterpret_cast<decltype(c.close)>(get("hostsim_close"));
    c.transcript = reinterpret_cast<decltype(c.transcript)>(get("hostsim_transcript"));
    c.interactive = reinterpret_cast<decltype(c.interactive)>(get("hostsim_interactive"));
    c.useDataDirectory = reinterpret_cast<decltype(c.useDataDirectory)>(get("hostsim_useDataDirectory"));
    return c.open && c.pluginLoaded && c.run && c.close && c.transcript && c.interactive && c.useDataDirectory;
}

// Whether the scenario wants the host absent when the plug-in loads; LODMAR checks the rest.
bool hostAbsent(const std::string& text) {
    // A scenario that never spells the key (neither plainly nor escaped) needs no parse here:
    // LODMAR parses it anyway, and a second parse of a large world costs a fifth of its run.
    if (text.find("absent") == std::string::npos && text.find("\\u") == std::string::npos) return false;
    // With exceptions switched off, bad JSON gives a discarded value, which is no object and so
    // counts as a host that is present. The error itself is reported later by hostsim_open.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("host") || !j["host"].is_object()) return false;
    const auto& absent = j["host"].value("absent", nlohmann::json(false));
    return absent.is_boolean() && absent.get<bool>();
}

// Unloads LODMAR if this process still has it, so that the plug-in cannot find it.
void unloadHost(const std::string& lodmarPath) {
    // FreeLibrary drops one reference at a time, so a module loaded twice needs two passes and the
    // third finds no handle. The bound ends the loop for a module that never leaves the process.
    for (int i = 0; i < 16; ++i) {
        HMODULE loaded = GetModuleHandleA(lodmarPath.c_str());
        if (!loaded) loaded = GetModuleHandleA("LODMAR");
        if (!loaded || !FreeLibrary(loaded)) return;
    }
}

}  // namespace

std::string programDirectory() {
    char path[MAX_PATH * 2];
    // A path that does not fit makes the call return the full buffer size, which is treated as no
    // path, giving ".\". Otherwise C:\sim\hostsim.exe gives C:\sim\.
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n < sizeof path ? n : 0);
    const auto slash = dir.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : dir.substr(0, slash + 1);
}

RunResult runScenario(const std::string& scenarioText, const std::string& outDir,
                      const std::string& pluginPath, const std::string& lodmarPath, bool interactive,
                      const std::string& dataDir) {
    RunResult result;
    const bool absent = hostAbsent(scenarioText);
    HMODULE plugin = nullptr;
    DWORD pluginError = 0;
    if (absent) {
        unloadHost(lodmarPath);
        plugin = LoadLibraryA(pluginPath.c_str());
        // Read at once, since later system calls, the loading of LODMAR among them, may overwrite
        // the last error.
        if (!plugin) pluginError = GetLastError();
    }

    HMODULE lodmar = LoadLibraryA(lodmarPath.c_str());
    Control control{};
    if (!lodmar || !bind(lodmar, control)) {
        result.error = "cannot load the simulated host " + lodmarPath;
        if (plugin) FreeLibrary(plugin);
        return result;
    }

    char error[1024] = {};
    control.useDataDirectory(dataDir.c_str());
    result.exitStatus = control.open(scenarioText.c_str(), outDir.c_str(), error, sizeof error);
    if (result.exitStatus != 0) {
        result.error = error;
        if (plugin) FreeLibrary(plugin);
        FreeLibrary(lodmar);
        return result;
    }
    if (interactive) control.interactive();
    if (!absent) {
        plugin = LoadLibraryA(pluginPath.c_str());
        if (!plugin) pluginError = GetLastError();
    }
    // Called for a null plug-in too: LODMAR then records the load error, run does nothing and
    // close answers 1.
    control.pluginLoaded(plugin, pluginPath.c_str(), pluginError);  // LODMAR owns it now
    control.run();
    result.exitStatus = control.close();
    // Copied into a string before LODMAR is freed, because the pointer leads into memory that
    // LODMAR owns.
    result.transcript = control.transcript();
    if (!plugin) result.error = "cannot load the plug-in " + pluginPath;
    FreeLibrary(lodmar);
    return result;
}

}  // namespace simclient
