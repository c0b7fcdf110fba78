// The trace build against the shipped DLL on the run fixtures: the same files, transcript and
// host state, and a trace beside the module that accounts for every host call the host
// counted, with the entries made during a host call recorded inside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "client/run_scenario.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/trace_files.h"
#include "support/context.h"

namespace {

using testing_support::Json;

const char* const runFixtures[] = {
    "export/collection_rules.json",       "export/invoice_rules.json",
    "faults/full_run.json",               "hooks/order_number_blocked.json",
    "hooks/order_number_prompt.json",     "hooks/order_number_unset_pairs.json",
    "hooks/wz_marking.json",              "hooks/wz_marking_other_counterparty.json",
};

// A fixture without steps is a world for the unit tests: here the user pairs warehouse 1 with
// payer 501 and runs the report for May 2016.
std::string runnable(const std::string& fixture) {
    Json scenario = testing_support::fixture(fixture);
    if (!scenario.contains("steps")) {
        if (!scenario.contains("host")) scenario["host"] = {{"today", "2016-05-17"}, {"time", "09:15:00"}};
        scenario["steps"] = Json::parse(R"([{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
            {"do": "menu", "command": 31036,
             "keys": ["F11", "F2", "pick:1", "F3", "pick:501", "F12", "F4", "pick:1", "F12"]},
            {"do": "unregister"}])");
    }
    return scenario.dump(1);
}

// A run's outputs with its own directory's name taken out, so that two runs compare.
std::string anonymous(std::string text, const testing_support::Run& run) {
    for (std::size_t at = text.find(run.outDir); at != std::string::npos; at = text.find(run.outDir, at))
        text.replace(at, run.outDir.size(), "OUT");
    return text;
}

// The transcript without what names the loaded file, and without the message boxes' drawings,
// whose width follows the length of the run's own directory in a path (their texts compare).
std::string transcript(const testing_support::Run& run) {
    Json events = run.events;
    for (Json& e : events) {
        e.erase("plugin");
        if (e["event"] == "messageBox") e.erase("screen");
    }
    return anonymous(events.dump(1), run);
}

std::map<std::string, std::string> files(const testing_support::Run& run) {
    auto all = testing_support::dataFiles(run);
    for (auto& [name, bytes] : all) bytes = anonymous(bytes, run);
    return all;
}

class TraceBuild : public ::testing::TestWithParam<const char*> {};

TEST_P(TraceBuild, BehavesAsTheShippedDllAndRecordsEveryHostCall) {
    const std::string fixture = GetParam();
    const std::string scenario = runnable(fixture);
    const testing_support::Run shipped = testing_support::runScenarioText("shipped", scenario);
    const std::string traceDll = testing_support::privateTraceDll("dll");
    const testing_support::Run traced = testing_support::runScenarioText("traced", scenario, traceDll);

    ASSERT_EQ(shipped.exitStatus, 0) << shipped.error;
    EXPECT_EQ(traced.exitStatus, shipped.exitStatus) << traced.error;
    EXPECT_EQ(files(traced), files(shipped));
    EXPECT_EQ(transcript(traced), transcript(shipped));
    // The host as the plug-in left it, its heap's allocations counted the same: the trace takes
    // none of its memory from there.
    EXPECT_EQ(traced.state(), shipped.state());

    const auto traces = testing_support::tracesBeside(traceDll);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(std::filesystem::path(traces[0]).filename().string().rfind("ExportWZDorvTrace", 0), 0u) << traces[0];
    const auto trace = testing_support::readTrace(traces[0]);
    EXPECT_EQ(trace.torn, 0);
    ASSERT_FALSE(trace.events.empty());
    EXPECT_EQ(trace.events[0]["event"], "trace");
    EXPECT_EQ(trace.events[0]["module"], "ExportWZDorvTrace.dll");

    // Every host call the host counted is in the trace, as often (the host's callback 30006
    // among them, reached through the address the host handed over).
    std::map<std::string, int> counted;
    std::map<int64_t, Json> calls;
    std::set<int64_t> entriesOpen;
    int nested = 0;
    for (const Json& e : trace.events) {
        if (e["event"] == "call") {
            if (e["ordinal"] != 0) ++counted[std::to_string(e["ordinal"].get<int>())];
            calls[e["seq"].get<int64_t>()] = e;
            EXPECT_TRUE(e.contains("result")) << e.dump();
        } else if (e["event"] == "entry") {
            entriesOpen.insert(e["seq"].get<int64_t>());
        } else if (e["event"] == "answer") {
            EXPECT_EQ(entriesOpen.erase(e["seq"].get<int64_t>()), 1u) << e.dump();
        }
    }
    EXPECT_TRUE(entriesOpen.empty());
    EXPECT_EQ(Json(counted), shipped.state()["hostCalls"]);

    // An entry made during a host call names that call, which ends after it, at its depth.
    for (const Json& e : trace.events) {
        if (e["event"] != "entry" || e["within"].is_null()) continue;
        ++nested;
        const auto call = calls.find(e["within"].get<int64_t>());
        ASSERT_NE(call, calls.end()) << e.dump();
        EXPECT_EQ(call->second["depth"], e["depth"]) << e.dump();
        EXPECT_LT(call->second["seq"], e["seq"]);  // begun before, written after
        EXPECT_TRUE(call->second["ordinal"] == 24007 || call->second["ordinal"] == 52026) << call->second.dump();
    }
    const bool dialogsRun = shipped.of("dialog").size() > 0 && fixture.rfind("hooks/order", 0) != 0;
    if (dialogsRun) {
        EXPECT_GT(nested, 0);
    }
}

// A traced run of a fixture and the one trace it left.
struct TracedRun {
    testing_support::Run run;
    std::string trace;
};

TracedRun traced(const std::string& fixture) {
    const std::string dll = testing_support::privateTraceDll("dll");
    TracedRun t{testing_support::runScenarioText("traced", runnable(fixture), dll), ""};
    const auto traces = testing_support::tracesBeside(dll);
    if (traces.size() == 1) t.trace = traces[0];
    return t;
}

std::string replayDir(const std::string& what) {
    const std::string name = testing_support::testFolder(what);
    std::filesystem::remove_all(name);
    return name;
}

// What the scenario places in the data directory before its first step (its files, and the
// options file its named options give): its world run with no steps.
std::map<std::string, std::string> placedFiles(const std::string& fixture) {
    Json world = testing_support::fixture(fixture);
    world["steps"] = Json::array();
    return files(testing_support::runScenarioText("placed", world.dump()));
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// The trace of a fixture's run replays with the shipped DLL: exit 0, and the files the
// plug-in wrote (those the scenario placed only where it changed them).
void expectReplayed(const std::string& fixture) {
    const TracedRun t = traced(fixture);
    ASSERT_EQ(t.run.exitStatus, 0) << t.run.error;
    ASSERT_FALSE(t.trace.empty());
    testing_support::Run replayed;
    replayed.outDir = replayDir("replay");
    std::string errors;
    const int status = testing_support::runHostsim(
        "replay " + inQuotes(t.trace) + " --out " + inQuotes(replayed.outDir) + " --plugin " +
            inQuotes(simclient::programDirectory() + "ExportWZDorv.dll"), errors);
    EXPECT_EQ(status, 0) << errors;
    auto expected = files(t.run);
    for (const auto& [name, bytes] : placedFiles(fixture)) {
        const auto written = expected.find(name);
        if (written != expected.end() && written->second == bytes) expected.erase(written);
    }
    EXPECT_EQ(files(replayed), expected);
}

TEST_P(TraceBuild, ReplaysWithTheShippedDllToTheSameFiles) { expectReplayed(GetParam()); }

// The host's interface version answered as another one: registration refuses, and the call
// after that answer is where the replay stops.
TEST_P(TraceBuild, AChangedAnswerEndsTheReplayAtTheCallThatDiffers) {
    const TracedRun t = traced(GetParam());
    ASSERT_FALSE(t.trace.empty());
    auto events = testing_support::readTrace(t.trace).events;
    int position = 0, changed = 0;
    for (Json& e : events) {
        if (e["event"] != "call") continue;
        ++position;
        if (e["ordinal"] == 51594) {
            e["result"] = 111;
            changed = position;
            break;
        }
    }
    ASSERT_GT(changed, 0);
    const std::string altered = replayDir("altered.jsonl");
    testing_support::writeTrace(altered, events);
    std::string errors;
    const int status = testing_support::runHostsim(
        "replay " + inQuotes(altered) + " --out " + inQuotes(replayDir("replay")), errors);
    EXPECT_EQ(status, 3) << errors;
    EXPECT_NE(errors.find("host call " + std::to_string(changed + 1) + " "), std::string::npos) << errors;
    EXPECT_NE(errors.find("recorded: {"), std::string::npos) << errors;
}

// A trace whose bytes cannot be decoded is refused before the plug-in runs, and a recorded
// fill longer than the buffer the plug-in's call gives the host (the options file's 59 bytes
// read with 2,000 more, today's date text past its 9 bytes) or a number to fill that is none
// before a byte is copied: exit 2 and the line and field at fault.
TEST(TraceReplayRefused, AMalformedTraceWithTheLineAtFault) {
    const TracedRun t = traced("faults/full_run.json");
    ASSERT_FALSE(t.trace.empty());
    const auto events = testing_support::readTrace(t.trace).events;
    struct Case {
        const char* name;
        int ordinal;  // of the call spoilt; 0: the first call with the field
        const char* field;
        void (*spoil)(Json&);
        const char* says;
    };
    const Case cases[] = {
        {"a hex digit that is none", 0, "hexOut", [](Json& v) { v = "zz" + v.get<std::string>(); },
         "\"hexOut\" must be hexadecimal bytes"},
        {"half a byte", 0, "hexOut", [](Json& v) { v = v.get<std::string>() + "0"; },
         "\"hexOut\" must be hexadecimal bytes"},
        {"a code point past 255", 0, "text", [](Json& v) { v = "\xc5\x81" + v.get<std::string>(); },
         "\"text\" must hold code points 0-255 only"},
        {"options read 2,000 bytes long", 52307, "hexOut",
         [](Json& v) { v = v.get<std::string>() + std::string(4000, '4'); },
         "\"hexOut\" of argument 1 holds 2059 bytes, more than the 59 the call gives"},
        {"today's date text past its room", 30204, "textOut", [](Json& v) { v = v.get<std::string>() + "AAAAAAAA"; },
         "\"textOut\" of argument 1 holds 17 bytes, more than the 9 the call gives"},
        {"a number to fill that is a text", 30520, "numberOut", [](Json& v) { v = "5"; },
         "\"args\"[1].numberOut must be a whole number of 32 bits"},
    };
    for (const Case& c : cases) {
        CONTEXT(c.name);
        std::vector<Json> spoilt = events;
        std::size_t line = 0;
        for (std::size_t i = 0; i < spoilt.size() && line == 0; ++i) {
            if (spoilt[i]["event"] != "call" || (c.ordinal != 0 && spoilt[i]["ordinal"] != c.ordinal)) continue;
            for (Json& a : spoilt[i]["args"])
                if (line == 0 && a.is_object() && a.contains(c.field)) {
                    c.spoil(a[c.field]);
                    line = i + 1;
                }
        }
        ASSERT_GT(line, 0u);
        const std::string path = replayDir("spoilt.jsonl");
        testing_support::writeTrace(path, spoilt);
        std::string errors;
        const int status = testing_support::runHostsim(
            "replay " + inQuotes(path) + " --out " + inQuotes(replayDir("replay")), errors);
        EXPECT_EQ(status, 2) << errors;
        EXPECT_NE(errors.find(": line " + std::to_string(line) + ": " + c.says), std::string::npos) << errors;
    }
}

// Hostile lines in a real trace, each refused with exit 2 and one line naming its line and
// field, before the plug-in is loaded: no abort, crash or exception on any of them.
TEST(TraceReplayRefused, AHostileLineWithItsNumberAndField) {
    const TracedRun t = traced("faults/full_run.json");
    ASSERT_FALSE(t.trace.empty());
    std::vector<std::string> lines;
    {
        std::ifstream in(t.trace, std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_GT(lines.size(), 3u);
    struct Case {
        const char* name;
        std::string header;  // in place of the first line; empty: as it is
        std::string line;    // put after the second; empty: none
        std::size_t at;      // the line named
        const char* says;
    };
    const auto header = [&](const std::string& from, const std::string& to) {
        std::string h = lines[0];
        const auto at = h.find(from);
        return at == std::string::npos ? std::string("(no ") + from + ")" : h.replace(at, from.size(), to);
    };
    const Case cases[] = {
        {"an unknown format", header("\"format\":2", "\"format\":3"), "", 1,
         "the trace's format is 3; this reader reads format 2"},
        {"missing ordinals as a text", header("\"missingOrdinals\":[]", "\"missingOrdinals\":\"[]\""), "", 1,
         "\"missingOrdinals\" must be a list of ordinals"},
        {"a base that is no address", header("\"base\":\"0x", "\"base\":\"zzz"), "", 1, "\"base\" must be an address"},
        {"no trace at all", R"({"hello": 1})", "", 1, "the first line is no trace's"},
        {"arguments not a list", "", R"({"event":"entry","seq":2,"depth":0,"entry":"registration","within":null,"args":5})",
         3, "\"args\" must be a list"},
        {"a short call of another shape", "", R"([30018,"x"])", 3, "a short call must be [ordinal, arguments"},
        {"an ordinal as a text", "", R"({"event":"call","seq":2,"depth":0,"ordinal":"52256","args":[]})", 3,
         "\"ordinal\" must be an ordinal, 0 to 65535"},
        {"a negative depth", "", R"({"event":"call","seq":2,"depth":-5,"ordinal":1,"args":[]})", 3,
         "\"depth\" must be a whole number from 0 to 1000"},
        {"an address that is none", "", R"({"event":"call","seq":2,"depth":0,"ordinal":1,"args":[{"address":"zzz"}]})",
         3, "\"args\"[0].address must be an address 0x..."},
        {"NaN", "", R"({"event":"call","seq":2,"depth":0,"ordinal":1,"args":[NaN]})", 3, "is not JSON at column 55"},
        {"text that is not UTF-8", "", "{\"event\":\"lost\",\"why\":\"\xff\"}", 3, "is not JSON at column"},
        {"an answer as a text", "", R"({"event":"answer","seq":1,"entry":"registration","answer":"0"})", 3,
         "\"answer\" must be a whole number"},
        {"an unknown event", "", R"({"event":"what"})", 3, "\"event\" must be trace (the first line only), entry"},
        {"a line that is no event", "", "5", 3, "a line must be an event"},
        {"200,000 nested lists", "", std::string(200000, '[') + std::string(200000, ']'), 3,
         "lists and objects nested deeper than 8 levels"},
    };
    for (const Case& c : cases) {
        CONTEXT(c.name);
        std::vector<std::string> hostile = lines;
        if (!c.header.empty()) hostile[0] = c.header;
        if (!c.line.empty()) hostile.insert(hostile.begin() + 2, c.line);
        const std::string path = replayDir("hostile.jsonl");
        {
            std::ofstream out(path, std::ios::binary);
            for (const std::string& line : hostile) out << line << "\n";
        }
        std::string errors;
        const int status = testing_support::runHostsim(
            "replay " + inQuotes(path) + " --out " + inQuotes(replayDir("replay")), errors);
        EXPECT_EQ(status, 2) << errors;
        EXPECT_NE(errors.find(": line " + std::to_string(c.at) + ": " + c.says), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

// The recorded host gave an address again after the block there was given back (the options
// file's stream closed, its memory then a control's data): the replay leads the new address to
// a block of its own, not to its stale stream, and replays to exit 0 and the same files.
TEST(TraceReplayAddresses, AnAddressGivenBackAndGivenAgainLeadsToTheNewBlock) {
    const TracedRun t = traced("faults/full_run.json");
    ASSERT_EQ(t.run.exitStatus, 0) << t.run.error;
    ASSERT_FALSE(t.trace.empty());
    auto events = testing_support::readTrace(t.trace).events;
    std::string stream;
    bool moved = false;
    for (Json& e : events) {
        if (e["event"] != "call") continue;
        if (e["ordinal"] == 22567 && stream.empty()) stream = e["result"]["address"].get<std::string>();
        if (e["ordinal"] == 52033 && !stream.empty() && !moved && e["result"].is_object()) {
            e["result"]["address"] = stream;
            moved = true;
        }
    }
    ASSERT_TRUE(moved);
    const std::string path = replayDir("again.jsonl");
    testing_support::writeTrace(path, events);
    testing_support::Run replayed;
    replayed.outDir = replayDir("replay");
    std::string errors;
    const int status = testing_support::runHostsim(
        "replay " + inQuotes(path) + " --out " + inQuotes(replayed.outDir) + " --plugin " +
            inQuotes(simclient::programDirectory() + "ExportWZDorv.dll"), errors);
    EXPECT_EQ(status, 0) << errors;
    auto expected = files(t.run);
    for (const auto& [name, bytes] : placedFiles("faults/full_run.json")) {
        const auto written = expected.find(name);
        if (written != expected.end() && written->second == bytes) expected.erase(written);
    }
    EXPECT_EQ(files(replayed), expected);
}

INSTANTIATE_TEST_SUITE_P(RunFixtures, TraceBuild, ::testing::ValuesIn(runFixtures),
                         testing_support::FixtureTestName());

// Every other fixture with steps replays too (loads refused, hosts changed, lifecycles); a
// fixture that loads the module twice leaves two traces and is left to the one above.
std::vector<std::string> fixturesWithSteps() {
    std::vector<std::string> found;
    const std::filesystem::path root = SCENARIO_DIR;
    std::error_code error;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, error)) {
        if (e.path().extension() != ".json" || e.path().filename() == "world.json") continue;
        const std::string name = std::filesystem::relative(e.path(), root).generic_string();
        if (name.rfind("hostile/", 0) == 0) continue;  // refused before any step, by design
        const std::string text = testing_support::readFixture(name);
        if (text.find("\"do\"") == std::string::npos || text.find("\"reload\"") != std::string::npos) continue;
        if (std::find(std::begin(runFixtures), std::end(runFixtures), name) != std::end(runFixtures)) continue;
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

class TraceReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(TraceReplay, MatchesTheShippedDllCallForCall) { expectReplayed(GetParam()); }

INSTANTIATE_TEST_SUITE_P(OtherFixtures, TraceReplay, ::testing::ValuesIn(fixturesWithSteps()),
                         testing_support::FixtureTestName());

// A folder where no trace file can be made (its path leaves no room for the trace's name):
// the trace build works as the shipped DLL, untraced, and says so once at load, naming the
// folder.
TEST(TraceBuildUntraced, WhereNoTraceCanBeMadeItWorksAsTheShippedDllAndSaysSo) {
    const std::string scenario = runnable("faults/full_run.json");
    const std::string copy = testing_support::privateTraceDll("dll");
    std::string folder = std::filesystem::absolute(std::filesystem::path(copy).parent_path()).string();
    folder += "\\" + std::string(std::max<std::size_t>(1, 232 - std::min<std::size_t>(folder.size() + 1, 231)), 'x');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    const std::string dll = folder + "\\ExportWZDorvTrace.dll";
    ASSERT_TRUE(CopyFileA(copy.c_str(), dll.c_str(), FALSE));
    ASSERT_LT(dll.size(), 260u);
    const testing_support::Run shipped = testing_support::runScenarioText("shipped", scenario);
    testing_support::Run untraced = testing_support::runScenarioText("untraced", scenario, dll);
    ASSERT_EQ(shipped.exitStatus, 0) << shipped.error;
    EXPECT_EQ(untraced.exitStatus, 0) << untraced.error;
    EXPECT_EQ(files(untraced), files(shipped));
    // The one message of its own, after the load's: the rest of the run as the shipped DLL's.
    int told = 0;
    for (auto e = untraced.events.begin(); e != untraced.events.end();) {
        const std::string text = e->value("text", "");
        if ((*e)["event"] == "messageBox" && text.rfind("Wersja \u015bledz\u0105ca", 0) == 0) {
            ++told;
            EXPECT_EQ((*e)["title"], "Uwaga");
            EXPECT_NE(text.find(folder + "\\"), std::string::npos) << text;
            e = untraced.events.erase(e);
        } else {
            ++e;
        }
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(transcript(untraced), transcript(shipped));
    EXPECT_TRUE(testing_support::tracesBeside(dll).empty());
}

// A trace whose file could not take its last events (a full disk) ends in the line that
// counts them: the replay matches every call up to there, exits 0 and says how many were
// lost and why.
TEST(TraceReplayLost, TheEventsATraceLostAreReportedAsSuch) {
    const TracedRun t = traced("faults/full_run.json");
    ASSERT_FALSE(t.trace.empty());
    auto events = testing_support::readTrace(t.trace).events;
    std::size_t calls = 0, cut = 0;
    for (std::size_t i = 0; i < events.size() && cut == 0; ++i)
        if (events[i]["event"] == "call" && ++calls == 40) cut = i + 1;
    ASSERT_GT(cut, 0u);
    events.resize(cut);
    events.push_back(Json::parse(R"json({"event": "lost", "events": 1234,
        "why": "the trace file cannot grow (a full disk?) (system error 112)"})json"));
    const std::string path = replayDir("lost.jsonl");
    testing_support::writeTrace(path, events);
    std::string errors;
    const int status = testing_support::runHostsim(
        "replay " + inQuotes(path) + " --out " + inQuotes(replayDir("replay")), errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("the trace lost its last 1234 events here (the trace file cannot grow (a full disk?) "
                          "(system error 112)); every call up to them matched"),
              std::string::npos)
        << errors;
}

// An allocation of the plug-in's own heap failing, at points across the whole run: the trace
// build does what the shipped DLL does (the trace takes nothing from that heap), and its trace
// is whole: every entry answered, every host call the host counted, no event lost.
TEST(TraceBuildHeapFaults, AFailingAllocationOfThePluginChangesNothingInTheTrace) {
    Json scenario = Json::parse(runnable("faults/full_run.json"));
    const testing_support::Run clean = testing_support::runScenarioText("clean", scenario.dump());
    ASSERT_EQ(clean.exitStatus, 0) << clean.error;
    const int requests = clean.state()["pluginAllocations"];
    ASSERT_GT(requests, 20);
    for (const int k : {1, requests / 4, requests / 2, 3 * requests / 4, requests}) {
        CONTEXT("allocation " + std::to_string(k) + " of " + std::to_string(requests));
        scenario["faults"]["allocFailAt"] = {k};
        // Folders' names of one length: the plug-in's allocations hold paths.
        const testing_support::Run shipped = testing_support::runScenarioText("shipped", scenario.dump());
        const std::string dll = testing_support::privateTraceDll("dll");
        const testing_support::Run traced = testing_support::runScenarioText("tracing", scenario.dump(), dll);
        EXPECT_EQ(traced.exitStatus, shipped.exitStatus) << traced.error;
        EXPECT_EQ(files(traced), files(shipped));
        EXPECT_EQ(transcript(traced), transcript(shipped));
        EXPECT_EQ(traced.state(), shipped.state());
        const auto traces = testing_support::tracesBeside(dll);
        ASSERT_EQ(traces.size(), 1u);
        const auto trace = testing_support::readTrace(traces[0]);
        EXPECT_EQ(trace.torn, 0);
        std::set<int64_t> open;
        std::map<std::string, int> counted;
        for (const Json& e : trace.events) {
            if (e["event"] == "entry") open.insert(e["seq"].get<int64_t>());
            if (e["event"] == "answer") open.erase(e["seq"].get<int64_t>());
            if (e["event"] == "call" && e["ordinal"] != 0) ++counted[std::to_string(e["ordinal"].get<int>())];
            EXPECT_NE(e["event"], "lost") << e.dump();
        }
        EXPECT_TRUE(open.empty());
        EXPECT_EQ(Json(counted), shipped.state()["hostCalls"]);
    }
}

// The trace build carries the shipped DLL's versions; its description says what it is.
TEST(TraceBuildFile, HasTheShippedVersionsAndSaysItTraces) {
    const auto versions = [](const std::string& name) {
        const std::string path = simclient::programDirectory() + name;
        DWORD handle = 0;
        std::vector<unsigned char> data(GetFileVersionInfoSizeA(path.c_str(), &handle));
        EXPECT_FALSE(data.empty()) << path;
        if (data.empty() || !GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
            return std::vector<std::wstring>{};
        std::vector<std::wstring> values;
        for (const wchar_t* key : {L"FileVersion", L"ProductVersion", L"InternalName", L"OriginalFilename", L"FileDescription"}) {
            void* text = nullptr;
            UINT length = 0;
            const std::wstring query = std::wstring(L"\\StringFileInfo\\041504E2\\") + key;
            values.push_back(VerQueryValueW(data.data(), query.c_str(), &text, &length) && text
                                 ? static_cast<const wchar_t*>(text) : L"<none>");
        }
        return values;
    };
    const auto shipped = versions("ExportWZDorv.dll");
    const auto traced = versions("ExportWZDorvTrace.dll");
    ASSERT_EQ(traced.size(), 5u);
    ASSERT_EQ(shipped.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(traced[i], shipped[i]);
    EXPECT_EQ(traced[4].rfind(shipped[4] + L" (", 0), 0u);
    EXPECT_NE(traced[4].find(L"wersja \u015bledz\u0105ca"), std::wstring::npos);
}

}  // namespace
