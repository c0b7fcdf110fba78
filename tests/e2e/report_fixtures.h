#pragma once
// What the end-to-end tests of the report run share: a fixture run that must end as scripted,
// the host calls it made, the state bit's events, and the files of the full report
// (run/full_report_*.json) and of the earlier run that run/earlier_files_placed.json places.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/event_sequence.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"

namespace e2e {

using testing_support::dataFile;
using testing_support::fixture;
using testing_support::Json;
using testing_support::loggedLines;
using testing_support::messageTexts;
using testing_support::Run;
using testing_support::runScenarioFile;
using testing_support::sequenceIs;

// A fixture run that ended as scripted, without a script error.
inline Run ran(const char* fixture) {
    Run run = testing_support::runScenarioFile(fixture);
    EXPECT_EQ(run.exitStatus, 0) << fixture << ": " << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    return run;
}

// How often the run called each of these host functions (state.json's hostCalls), and why.
struct ExpectedCalls {
    const char* ordinal;
    int calls;
    const char* why;
};

inline void expectHostCalls(const Run& run, std::initializer_list<ExpectedCalls> expected) {
    const Json calls = run.state()["hostCalls"];
    for (const ExpectedCalls& e : expected)
        EXPECT_EQ(calls.value(e.ordinal, 0), e.calls) << e.ordinal << ": " << e.why;
}

inline const Json bitSet = {{"event", "stateWord"}, {"value", 0x8000}};
inline const Json bitCleared = {{"event", "stateWord"}, {"value", 0}};

inline const std::string detailFile =
    "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\t"
    "NAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\tWARTOŚĆ NETTO\r\n"
    "FV/31/16\tWZ/101/16\tPłock, ul. Tumska 3\tŚR-M6\tŚruba M6 ocynkowana\t2.5\t12.50\tSklep Łania\tŁANIA\tZAM/2016/041\t31.25\r\n"
    "FV/31/16\tWZ/101/16\tPłock, ul. Tumska 3\tNAK-M6\tNakrętka M6\t1\t2.68\tSklep Łania\tŁANIA\tZAM/2016/041\t2.68\r\n"
    "FV/31/16\tWZ/102/16\tPłock, ul. Długa 1\tŚR-M6\tŚruba M6 ocynkowana\t0.5\t12.50\tDorv sp. z o.o.\tDORV\tZAM/2016/042\t6.25\r\n";
inline const std::string summaryFile =
    "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\r\n"
    "ŚR-M6\tŚruba M6 ocynkowana\t3\t12.50\t37.50\r\n"
    "NAK-M6\tNakrętka M6\t1\t2.68\t2.68\r\n";

// The files an earlier run left, as run/earlier_files_placed.json places them.
inline const std::string earlierDetail = "NUMER FAKTURY\tNUMER WZ\r\nFV/9/16\tWZ/90/16\r\n";
inline const std::string earlierSummary = "INDEKS TOWARU\r\nIDX-90\r\n";
inline const char* const detailPath = "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv";
inline const char* const summaryPath = "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv";

inline Run ranWithFaults(const std::string& name, const Json& faults) {
    Json scenario = testing_support::fixture("run/earlier_files_placed.json");
    scenario["faults"] = faults;
    Run run = testing_support::runScenarioText(name, scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    return run;
}

}  // namespace e2e
