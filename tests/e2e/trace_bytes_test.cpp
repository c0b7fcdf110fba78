// Every byte value a host text may hold, 0x01 to 0xFF, through a traced run and its replay:
// in each business text field of the records (read by the plug-in, handed to the host to copy,
// convert and trim, written into the export files and the dialogs' data), so that each kind of
// text argument ("text", "textOut"), bytes ("hex", "hexOut") and record field of the trace
// carries each byte. A delivery place longer than the plug-in's copy of it (50 characters) is
// in every row: the host reads such a text to its terminator, past the field the plug-in reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/run_scenario.h"
#include "lodmar/codepage.h"
#include "support/context.h"
#include "support/scenario_run.h"
#include "support/trace_files.h"

namespace {

using testing_support::Json;

// Mazovia bytes as the scenario's UTF-8.
std::string utf8(const std::string& mazovia) { return sim::mazoviaToUtf8(mazovia); }

std::string bytesFrom(int first, int last) {
    std::string out;
    for (int b = first; b <= last; ++b) out += static_cast<char>(b);
    return out;
}

// A run's files with its own directory's name taken out, so that two runs compare.
std::map<std::string, std::string> filesOf(const testing_support::Run& run) {
    auto all = testing_support::dataFiles(run);
    for (auto& [name, bytes] : all)
        for (std::size_t at = bytes.find(run.outDir); at != std::string::npos; at = bytes.find(run.outDir, at))
            bytes.replace(at, run.outDir.size(), "OUT");
    return all;
}

// The full run's world with `chunk` in every business text: each counterparty's symbol, name
// and a place of more than 50 characters, the lines' article names, the stock's indexes, the
// warehouses' names, the documents' notes and the links' order numbers.
Json worldWith(const std::string& chunk) {
    Json scenario = testing_support::fixture("faults/full_run.json");
    const std::string longPlace = "P\x92ock, ul. Marsza\x92kowska 140/142 lokal 15, wej\x9e" "cie od podw\xa2rza ";
    for (Json& c : scenario["counterparties"]) {
        c["symbol"] = utf8(chunk);
        c["name"] = utf8(chunk + " " + std::to_string(c["id"].get<int>()));
        c["place"] = utf8(longPlace + chunk);
    }
    for (Json& s : scenario["stock"]) s["index"] = utf8(chunk + std::to_string(s["article"].get<int>()));
    for (Json& w : scenario["warehouses"]) w["name"] = utf8(chunk + std::to_string(w["number"].get<int>()));
    for (Json& d : scenario["documents"]) {
        d["note"] = utf8("Nr zam.:" + chunk + ";" + chunk);
        if (d.contains("lines"))
            for (Json& l : d["lines"]) l["name"] = utf8(chunk + " " + std::to_string(l["article"].get<int>()));
        if (d.contains("links"))
            for (Json& l : d["links"]) l["note"] = utf8("Nr zam.:" + chunk + ";");
    }
    return scenario;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// One row per run of 15 byte values (a symbol's room), together every value from 0x01 to 0xFF:
// the traced run replays with the shipped DLL to exit 0 and to the files it wrote.
TEST(TraceBytes, EveryByteValueOfEveryTextReplaysAsWritten) {
    for (int first = 0x01; first <= 0xFF; first += 15) {
        const int last = std::min(first + 14, 0xFF);
        char name[32];
        std::snprintf(name, sizeof name, "bytes 0x%02X-0x%02X", first, last);
        CONTEXT(name);
        const Json scenario = worldWith(bytesFrom(first, last));
        const std::string dll = testing_support::privateTraceDll("dll");
        const testing_support::Run traced = testing_support::runScenarioText("traced", scenario.dump(), dll);
        ASSERT_EQ(traced.exitStatus, 0) << traced.error;
        const auto traces = testing_support::tracesBeside(dll);
        ASSERT_EQ(traces.size(), 1u);
        const std::string out = testing_support::testFolder("replay");
        std::filesystem::remove_all(out);
        std::string errors;
        const int status = testing_support::runHostsim(
            "replay " + inQuotes(traces[0]) + " --out " + inQuotes(out) + " --plugin " +
                inQuotes(simclient::programDirectory() + "ExportWZDorv.dll"), errors);
        EXPECT_EQ(status, 0) << errors;
        testing_support::Run replayed;
        replayed.outDir = out;
        // The files the plug-in wrote: those the scenario placed only where it changed them.
        auto expected = filesOf(traced);
        Json world = scenario;
        world["steps"] = Json::array();
        for (const auto& [file, bytes] : filesOf(testing_support::runScenarioText("placed", world.dump()))) {
            const auto same = expected.find(file);
            if (same != expected.end() && same->second == bytes) expected.erase(same);
        }
        EXPECT_EQ(filesOf(replayed), expected);
        EXPECT_GT(expected.size(), 1u);
    }
}

}  // namespace
