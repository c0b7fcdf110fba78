// hostsim run SCENARIO.json --out DIR [--plugin PATH] [--keys -] [--data DATADIR]
// hostsim replay TRACE.jsonl --out DIR [--plugin PATH]: the plug-in against a trace
// Runs the plug-in in the simulated host and writes DIR/transcript.jsonl, DIR/state.json and
// DIR/data/ (or DATADIR, which several hosts may share). Exit status: 0 as scripted, 3 the
// script and the plug-in disagreed, 2 the scenario cannot be read, 130 interrupted (Ctrl-C),
// 1 any other failure.
#include <windows.h>
#include <shellapi.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/run_scenario.h"

namespace {

std::string outputFolder;

// Ctrl-C (Wine turns SIGINT into it too) or the console closing: the run did not finish. Said
// on standard error and as the transcript's last line; the outputs are left as they are.
BOOL WINAPI interrupted(DWORD) {
    const char* reason = "interrupted (Ctrl-C); the run did not finish";
    std::fprintf(stderr, "\nhostsim: %s\n", reason);
    std::fflush(stderr);
    if (std::FILE* f = std::fopen((outputFolder + "\\transcript.jsonl").c_str(), "ab")) {
        std::fprintf(f, "{\"event\":\"interrupted\",\"reason\":\"%s\"}\n", reason);
        std::fclose(f);
    }
    TerminateProcess(GetCurrentProcess(), 130);
    return TRUE;
}

// The command line's arguments in the ANSI code page, the one the plug-in and the C runtime
// take paths in (the C runtime's own argv would turn a character that page lacks into "?"
// without a word). An argument that page cannot hold is named in `refused`, in UTF-8.
std::vector<std::string> arguments(std::string& refused) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; wide && i < count; ++i) {
        BOOL lost = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, nullptr, 0, nullptr, &lost);
        std::string arg(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, arg.data(), static_cast<int>(arg.size()),
                            nullptr, &lost);
        arg.resize(arg.size() - 1);
        if (lost && refused.empty()) {
            const int u = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            refused.assign(u > 0 ? static_cast<std::size_t>(u) : 1, '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, refused.data(), static_cast<int>(refused.size()), nullptr,
                                nullptr);
            refused.resize(refused.size() - 1);
        }
        args.push_back(arg);
    }
    if (wide) LocalFree(wide);
    return args;
}

int usage() {
    std::fprintf(stderr, "usage: hostsim run SCENARIO.json --out DIR [--plugin PATH] [--keys -] [--data DATADIR]\n"
                         "       hostsim replay TRACE.jsonl --out DIR [--plugin PATH]\n"
                         "  --keys -  when a step's keys run out, read keys from standard input, one per\n"
                         "            line (a key name, type:#N:TEXT, pick:N, notice:N; sim/README.md);\n"
                         "            draw the dialogs, message boxes, notices and pick lists; a key the open\n"
                         "            dialog cannot take is named and asked for again; Ctrl-D or quit ends\n"
                         "            the input\n"
                         "  --data DATADIR  the host's data directory instead of DIR/data: made when\n"
                         "            missing, never emptied, the scenario's files placed into it whole\n");
    return 2;
}

}  // namespace

// The replaying host (replay/LODMAR.dll) in place of the simulated one: 0 every call matched,
// 3 one differs (it ends the process), 2 the trace cannot be read, 1 any other failure.
int replay(const std::vector<std::string>& argv) {
    const int argc = static_cast<int>(argv.size());
    std::string outDir, pluginPath;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (arg == "--plugin" && i + 1 < argc) pluginPath = argv[++i];
        else return usage();
    }
    if (outDir.empty()) return usage();
    const std::string dir = simclient::programDirectory();
    if (pluginPath.empty()) pluginPath = dir + "ExportWZDorv.dll";
    HMODULE host = LoadLibraryA((dir + "replay\\LODMAR.dll").c_str());
    auto run = host ? reinterpret_cast<int (*)(const char*, const char*, const char*)>(
                          reinterpret_cast<void*>(GetProcAddress(host, "replay_run")))
                    : nullptr;
    if (!run) {
        std::fprintf(stderr, "hostsim: cannot load the replaying host replay\\LODMAR.dll\n");
        return 1;
    }
    CreateDirectoryA(outDir.c_str(), nullptr);
    return run(argv[2].c_str(), outDir.c_str(), pluginPath.c_str());
}

int main() {
    std::string refused;
    const std::vector<std::string> argv = arguments(refused);
    const int argc = static_cast<int>(argv.size());
    if (!refused.empty()) {
        std::fprintf(stderr, "hostsim: %s: holds a character the Windows code page (%u) cannot hold; the host and "
                             "the plug-in take their paths in that code page\n", refused.c_str(), GetACP());
        return 2;
    }
    if (argc >= 3 && argv[1] == "replay") return replay(argv);
    if (argc < 3 || argv[1] != "run") return usage();
    const std::string scenarioPath = argv[2];
    std::string outDir, pluginPath, dataDir;
    bool interactive = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (arg == "--plugin" && i + 1 < argc) pluginPath = argv[++i];
        else if (arg == "--data" && i + 1 < argc) dataDir = argv[++i];
        else if (arg == "--keys" && i + 1 < argc && std::string(argv[i + 1]) == "-") interactive = true, ++i;
        else return usage();
    }
    if (outDir.empty()) return usage();
    outputFolder = outDir;
    SetConsoleCtrlHandler(interrupted, TRUE);

    std::ifstream in(scenarioPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hostsim: cannot read %s\n", scenarioPath.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();

    const std::string dir = simclient::programDirectory();
    if (pluginPath.empty()) pluginPath = dir + "ExportWZDorv.dll";
    const auto result =
        simclient::runScenario(text.str(), outDir, pluginPath, dir + "LODMAR.dll", interactive, dataDir);
    if (!result.error.empty())
        std::fprintf(stderr, "hostsim: %s: %s\n", scenarioPath.c_str(), result.error.c_str());
    // A script error's reason is in the transcript; said here too, so that a run that ends
    // with exit status 3 says why.
    for (std::size_t at = 0; result.exitStatus == 3 && at < result.transcript.size();) {
        const std::size_t end = std::min(result.transcript.find('\n', at), result.transcript.size());
        const std::string line = result.transcript.substr(at, end - at);
        at = end + 1;
        if (line.find("\"scriptError\"") == std::string::npos) continue;
        const auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "scriptError")
            std::fprintf(stderr, "hostsim: script error: %s\n", event.value("reason", "").c_str());
    }
    return result.exitStatus;
}
