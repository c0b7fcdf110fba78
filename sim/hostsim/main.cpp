// hostsim run SCENARIO.json --out DIR [--plugin PATH] [--keys -] [--data DATADIR]
// hostsim replay TRACE.jsonl --out DIR [--plugin PATH]: the plug-in against a trace
// Runs the plug-in in the simulated host and writes DIR/transcript.jsonl, DIR/state.json and
// DIR/data/ (or DATADIR, which several hosts may share). Exit status: 0 as scripted, 3 the
// script and the plug-in disagreed, 2 the scenario cannot be read, 130 interrupted (Ctrl-C),
// 1 any other failure.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
int replay(int argc, char** argv) {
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
    return run(argv[2], outDir.c_str(), pluginPath.c_str());
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "replay") return replay(argc, argv);
    if (argc < 3 || std::string(argv[1]) != "run") return usage();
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
    return result.exitStatus;
}
