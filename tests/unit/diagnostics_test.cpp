// The texts of the load diagnostics, built from the module's records.
#include <gtest/gtest.h>

#include <string>

#include "host/binding.h"
#include "host/module_state.h"
#include "plugin/diagnostics.h"
#include "plugin/registration.h"
#include "unit_host.h"

namespace {

using unit::PluginInHost;

TEST_F(PluginInHost, NothingMissingGivesZeroAndAnEmptyText) {
    // Old text is put in before each description, so an empty result shows that the function
    // clears the text even when it has nothing to report.
    load();
    plugin::DiagnosticText text;
    text.assign("old");
    EXPECT_EQ(plugin::describeMissingFunctions(text), 0);
    EXPECT_TRUE(text.empty());
    text.assign("old");
    EXPECT_EQ(plugin::checkRecordSizes(), 0);
    EXPECT_EQ(plugin::describeSizeMismatches(text), 0);
    EXPECT_TRUE(text.empty());
}

TEST_F(PluginInHost, MismatchesAreListedInTheOrderFound) {
    // The keys are not in the order of the expected lines: 44 gives the Tspr line, 201 the Ofak
    // line and 48 the w3 line. The number given here appears as the last column, and null appears
    // there as "brak".
    load(R"({"host": {"recordSizes": {"48": null, "201": 540, "44": 1470}}})");
    EXPECT_EQ(plugin::checkRecordSizes(), 3);
    plugin::DiagnosticText text;
    // Unlike checkRecordSizes, which answers the number of mismatches, this answers -1 however
    // many there are. It describes what the check recorded, so the check has to run first.
    EXPECT_EQ(plugin::describeSizeMismatches(text), -1);
    const std::string s = text.c_str();
    const auto tspr = s.find("\x01tp25p40\x01Tspr\t1469\t1470\n");
    const auto ofak = s.find("\x01tp25p40\x01Ofak\t536\t540\n");
    const auto w3 = s.find("\x01tp25p40\x01w3\t216\tbrak\n");
    ASSERT_NE(tspr, std::string::npos) << s;
    ASSERT_NE(ofak, std::string::npos) << s;
    ASSERT_NE(w3, std::string::npos) << s;
    EXPECT_LT(tspr, ofak);
    EXPECT_LT(ofak, w3);
}

TEST_F(PluginInHost, ModuleNameInTheMismatchListIsShownInMazovia) {
    load(R"({"host": {"recordSizes": {"201": 540}}})");
    // Three bytes change on the way to the text: A3 becomes 9C, F3 becomes A2 and 9F becomes A6.
    // The literal is split before "d" because a hex escape would take that letter as another
    // digit.
    host::moduleState.moduleBaseName = "Wtyczka_\xA3\xF3" "d\x9F.dll";  // Windows-1250, as the system gives it
    ASSERT_EQ(plugin::checkRecordSizes(), 1);
    plugin::DiagnosticText text;
    EXPECT_EQ(plugin::describeSizeMismatches(text), -1);
    const std::string s = text.c_str();
    EXPECT_NE(s.find("(modu\x92 'Wtyczka_\x9C\xA2" "d\xA6.dll'):"), std::string::npos) << s;
    EXPECT_NE(s.find("\x02Wtyczka_\x9C\xA2" "d\xA6.dll\x01"), std::string::npos) << s;
}

TEST_F(PluginInHost, MissingCountBeyondEightIsReturnedWhole) {
    // Twelve are hidden but eight are named. 20902, 20903, 20928 and 20936 are the ones left out,
    // which shows that binding order is not ascending order.
    load(R"({"host": {"missingOrdinals": [20902, 20903, 20928, 20936, 20937, 20938, 20939,
                                          20940, 20941, 20942, 20943, 20944]}})");
    plugin::DiagnosticText text;
    EXPECT_EQ(plugin::describeMissingFunctions(text), 12);
    // The first eight in binding order, listed ascending.
    EXPECT_NE(std::string(text.c_str()).find("funkcje o numerach 20937, 20938, 20939, 20940, "
                                             "20941, 20942, 20943, 20944 z modu"),
              std::string::npos)
        << text.c_str();
}

}  // namespace
