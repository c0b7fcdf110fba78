// The work lists near the host's memory limit: a refused block is asked for again, smaller,
// before the run gives up, so that a run whose lists fit once writes the files a run with
// memory to spare writes. Every resize call of the run refused in turn, over worlds of one
// chunk and of several; and hosts that cap every block just above what the rows need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_fixture.h"
#include "host/host_list.h"
#include "support/context.h"

namespace unit {
namespace {

using testing_support::Json;

std::string rowsWorld(int rows) { return linkedWz(std::vector<int64_t>(static_cast<std::size_t>(rows), 1000), 1); }

Json withFaults(const std::string& world, const Json& faults) {
    Json scenario = Json::parse(world);
    scenario["faults"] = faults;
    return scenario;
}

class NearTheLimit : public ExportRun {
protected:
    struct Outcome {
        std::optional<std::string> detail, summary;
        std::vector<std::string> messages;
    };
    Outcome outcome() { return {exportFile("M\\1605.csv"), exportFile("M\\r1605.csv"), messageTexts()}; }

    void expectAsUnlimited(const Outcome& unlimited) {
        const Outcome o = outcome();
        ASSERT_TRUE(o.detail.has_value());
        EXPECT_EQ(o.detail, unlimited.detail);
        EXPECT_EQ(o.summary, unlimited.summary);
        EXPECT_EQ(o.messages, unlimited.messages);
        report.reset();
        EXPECT_EQ(live("memoryBlocks"), 0);
    }
};

// Each resize call of the run refused once, for every call: the files and messages are those
// of a run with memory to spare (1,500 rows, 2,049 rows: one row past a chunk, 3,000 rows).
TEST_F(NearTheLimit, EveryRefusedResizeIsAskedAgain) {
    for (const int rows : {1500, 2049, 3000}) {
        CONTEXT(std::to_string(rows) + " rows");
        const std::string world = rowsWorld(rows);
        run(world);
        const Outcome unlimited = outcome();
        ASSERT_TRUE(unlimited.detail.has_value());
        const long long calls = hostCalls(21281);
        ASSERT_GT(calls, 10);
        std::printf("%d rows: %lld resize calls\n", rows, calls);
        report.reset();
        for (long long k = 1; k <= calls; ++k) {
            CONTEXT("resize call " + std::to_string(k) + " refused");
            run(withFaults(world, {{"resizeFailAt", {k}}}).dump());
            EXPECT_EQ(collectResult, exporting::ScanResult::done);
            EXPECT_EQ(matchResult, exporting::ScanResult::done);
            expectAsUnlimited(unlimited);
        }
    }
}

// A host whose blocks may not pass a size a little above the rows': the growth by a
// thirty-second of the list passes it, a step of one row does not (1,990 rows of 384 bytes
// take 764,160; the next step of a thirty-second asks for 2,010).
TEST_F(NearTheLimit, ABlockCapJustAboveTheRowsTakesThemAll) {
    ASSERT_LE(1990 * sizeof(report::ExportRow), 768000u);
    const std::string world = rowsWorld(1990);
    run(world);
    const Outcome unlimited = outcome();
    report.reset();
    for (const int64_t cap : {int64_t{1990 * sizeof(report::ExportRow)}, int64_t{768000}, int64_t{775000}, int64_t{784511}}) {
        CONTEXT("cap " + std::to_string(cap));
        run(withFaults(world, {{"resizeLimitBytes", cap}}).dump());
        EXPECT_EQ(collectResult, exporting::ScanResult::done);
        expectAsUnlimited(unlimited);
    }
}

// Where memory allows, a list still grows by a thirty-second of itself, not by the smaller
// steps a refusal falls back to: a few dozen resize calls for 3,000 rows, none refused.
TEST_F(NearTheLimit, WithMemoryToSpareTheGrowthStaysLarge) {
    run(rowsWorld(3000));
    EXPECT_LT(hostCalls(21281), 3000 / 32);
    EXPECT_TRUE(events("fault").empty());
}

}  // namespace
}  // namespace unit
