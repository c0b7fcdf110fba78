// hostsim run SCENARIO.json --out DIR [--plugin PATH] [--keys -] [--data DATADIR]
// Runs the plug-in in the simulated host and writes DIR/transcript.jsonl, DIR/state.json and
// DIR/data/ (or DATADIR, which several hosts may share). Exit status: 0 as scripted, 3 the script and the plug-in disagreed, 2 the
// scenario cannot be read, 1 any other failure.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "client/run_scenario.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: hostsim run SCENARIO.json --out DIR [--plugin PATH] [--keys -] [--data DATADIR]\n"
                         "  --keys -  when a step's keys run out, read keys from standard input, one per\n"
                         "            line (F2..F12, Esc, Enter, Insert, type:#N:TEXT, pick:N, notice:N);\n"
                         "            draw the dialogs, message boxes, notices and pick lists; a key the open\n"
                         "            dialog cannot take is named and asked for again\n"
                         "  --data DATADIR  the host's data directory instead of DIR/data: made when\n"
                         "            missing, never emptied, the scenario's files placed into it whole\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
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
