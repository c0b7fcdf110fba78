// Hostile scenarios (tests/scenarios/hostile/): each is refused before any step with exit
// status 2 and one line naming the place in the file and what that place takes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/scenario_run.h"

namespace {

using testing_support::runScenarioText;

// Runs broken scenarios through the simulated host and checks how each is turned down. Every row
// of the table names a file, which is read as raw bytes and passed on unparsed, so that even text
// that is not valid JSON reaches the host's own reader. The row's two strings are then matched
// against the error. Two further tests stand outside the table: one builds its input in memory,
// the other checks the test support's own fixture loader and starts no host.
std::string hostileFile(const std::string& name) {
    std::ifstream in(std::string(SCENARIO_DIR) + "/hostile/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("no fixture hostile/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One row of the table: place must open the error message, while allowed may stand anywhere in it.
struct HostileCase {
    const char* fixture;  // under tests/scenarios/hostile/
    const char* place;    // the message names it
    const char* allowed;  // and what it takes
    // Makes the test framework print a failing row by its file name.
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.fixture; }
};

const HostileCase hostileCases[] = {
    {"warehouse_beyond_16_bits.json", "scenario.warehouses[0].number: ", "between 0 and 32767"},
    {"warehouse_negative.json", "scenario.documents[0].lines[0].warehouse: ", "between 0 and 32767"},
    {"stock_warehouse_negative.json", "scenario.stock[0].warehouse: ", "between 0 and 32767"},
    {"document_kind_beyond_16_bits.json", "scenario.documents[0].kind: ", "between -32768 and 32767"},
    {"line_flags_beyond_8_bits.json", "scenario.documents[0].lines[0].flags: ", "between 0 and 255"},
    {"line_article_beyond_16_bits.json", "scenario.documents[0].lines[0].article: ", "between -32768 and 32767"},
    {"link_kind_beyond_16_bits.json", "scenario.documents[0].links[0].kind: ", "between -32768 and 32767"},
    {"nul_in_a_text.json", "scenario.documents[0].note: ", "must not hold the character \\u0000"},
    {"nul_in_a_settings_key.json", "scenario.settings.ExportWZDorv.Pytaj\\u0000x: ", "\\u0000"},
    {"control_character_in_a_member_name.json", "scenario.settings.Export\\u000aWZDorv: ", "must be an object"},
    {"type_in_lower_case.json", "scenario.documents[0].type: ", "must be \"WZ\" or \"FV\""},
    {"type_unknown.json", "scenario.documents[0].type: ", "must be \"WZ\" or \"FV\""},
    {"file_named_as_a_device.json", "scenario.files.CON: ", "none a device name"},
    {"file_named_as_a_device_with_an_extension.json", "scenario.files.EXPORT/nul.txt: ", "none a device name"},
    {"file_ending_in_a_dot.json", "scenario.files.EXPORT/1605.csv.: ", "none ending in a dot or a space"},
    {"file_with_a_question_mark.json", "scenario.files.EXPORT/16?5.csv: ", "without \\ : * ? \" < > |"},
    {"files_differing_in_letter_case.json", "scenario.files.export/a.CSV: ", "names the place of files.EXPORT/A.csv"},
    {"file_where_a_directory_stands.json", "scenario.files.EXPORT/1605.csv: ", "names the place of files.EXPORT"},
    {"number_beyond_a_double.json", "scenario: ", "number overflow"},
    {"text_not_utf8.json", "scenario: ", "invalid string: ill-formed UTF-8 byte"},
    {"nested_deeper_than_the_format.json", "scenario: ", "line 1: lists and objects nested deeper than 64 levels"},
    {"control_row_beyond_16_bits.json", "scenario.steps[0].controls.0x4001: ", "between -32768 and 32767"},
    {"call_row_beyond_16_bits.json", "scenario.steps[0].calls[0].row: ", "between -32768 and 32767"},
    {"warehouse_adjust_key_beyond_16_bits.json", "scenario.host.warehouseAdjust.8.99999999999: ",
     "must be a warehouse number from -32768 to 32767"},
    {"kill_at_call_zero.json", "scenario.faults.killAtCall: ", "between 1 and 9223372036854775807"},
};

class HostileScenario : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileScenario, IsRefusedInOneLineNamingThePlaceAndWhatItTakes) {
    const auto run = runScenarioText("hostile", hostileFile(GetParam().fixture));
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.error.find('\n'), std::string::npos) << run.error;
    // rfind from position 0 can match only at the very start, so the result is 0 or npos.
    EXPECT_EQ(run.error.rfind(GetParam().place, 0), 0u) << run.error;
    EXPECT_NE(run.error.find(GetParam().allowed), std::string::npos) << run.error;
    // No event at all shows that the refusal came before the first step.
    EXPECT_TRUE(run.events.empty());
}

// Test names come from the file names and must be unique, so a fixture can have only one row.
INSTANTIATE_TEST_SUITE_P(Hostile, HostileScenario, ::testing::ValuesIn(hostileCases),
                         [](const auto& row) { return testing_support::fixtureTestName(row.param.fixture); });

// Nesting far past the bound is refused before the parser descends into it.
TEST(HostileScenario, NestingOfTwoHundredThousandListsIsRefusedWithoutDescending) {
    // The brackets balance, so depth is the only fault; a reader that recursed once per list could
    // run out of stack here.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const auto run = runScenarioText("deep", "{\"steps\": " + deep + "}");
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.error.find("nested deeper than 64 levels"), std::string::npos) << run.error;
}

// A chain of bases that leads back to a fixture in it is refused, not followed without end.
TEST(HostileScenario, BasedOnCycleIsRefused) {
    for (const char* fixture : {"hostile/based_on_itself.json", "hostile/based_on_a_cycle_a.json"}) {
        try {
            testing_support::fixture(fixture);
            // Reached only if the loader returns; without it a cycle accepted by mistake would
            // pass unnoticed.
            ADD_FAILURE() << fixture << " was composed";
        } catch (const std::runtime_error& e) {
            // A runtime_error can have other causes, so the text must show that the cycle was the
            // reason.
            EXPECT_NE(std::string(e.what()).find("a cycle of basedOn"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
