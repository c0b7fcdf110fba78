// Loading, registration and the load diagnostics of the real DLL in the simulated host: each
// row is a fixture scenario and the transcript it must give.
#include <windows.h>

#include <gtest/gtest.h>

#include "client/run_scenario.h"
#include "support/event_sequence.h"
#include "support/scenario_run.h"
#include "support/windows_text.h"
#include "support/context.h"

namespace {

using testing_support::event;
using testing_support::Json;
using testing_support::runScenarioFile;
using testing_support::sequenceIs;

// Defined ahead of the texts and the table that use it: objects at namespace scope in one file are
// initialised in the order of their definitions, and versionText, notInitialisedText and loadCases
// all read this string while they are being built.
const std::string module = "ExportWZDorv.dll";

// The transcript entry of one diagnostics box. Only the text varies between the rows; the title
// and the function it goes through are fixed here.
Json stopBox(const std::string& text) {
    return event("messageBox", {{"via", 35802}, {"title", "STOP!!!"}, {"text", text}});
}

// Polish grammar depends on how many functions are missing, so the caller passes both inflected
// parts: "funkcję o numerze 52256" goes with "jej", "funkcje o numerach 30018, 51594, 52256" with
// "ich".
std::string missingFunctionsText(const std::string& list, const std::string& word) {
    return "Wtyczka \"Raport WZ Dorv\" potrzebuje zaimportować\n" + list +
           " z modułu głównego,\njednak moduł główny " + word +
           " nie posiada. Aby naprawić tę sytuację\nzainstaluj aktualizację programu oraz "
           "wtyczki.\n\nWTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n";
}

// The sizes are strings because the program's column can hold a word: an absent table gives "216"
// against "brak". The plug-in's own size comes first, so sizeRow("Ofak", "536", "540") means 536
// in the plug-in and 540 in the program.
std::string sizeRow(const std::string& table, const std::string& expected, const std::string& found) {
    // A hex escape takes in every hex digit that follows it. The literal may go on after \x01 here
    // because "t" is not one; text starting with 0-9 or a-f would need a literal of its own.
    return "\x01tp25p40\x01" + table + "\t" + expected + "\t" + found + "\n";
}

// Each row from sizeRow ends its own line, so the line break after the rows leaves one blank line
// before the closing sentence.
std::string sizeMismatchText(const std::string& rows) {
    return "Rozmiary rekordów niektórych tabel nie zgadzają się\nmiędzy programem a wtyczką "
           "'Raport WZ Dorv' (moduł '" + module + "'):\n\n\x01tl18l33\x01TABELA\tWE WTYCZCE\tW "
           "PROGRAMIE\n" + rows + "\nModuł \x02" + module + "\x01\nNIE zostanie załadowany!";
}

// The name appears twice in the message, and a renamed copy must show its new name in both places,
// so it is a parameter instead of the module constant.
std::string versionTextFor(const std::string& name) {
    return "Moduł \"" + name + "\" i program występują w różnych wersjach!\n\nZostał zakualizowany "
           "tylko program albo tylko moduł,\na nie oba jednocześnie! Aby naprawić tę sytuację\n"
           "zainstaluj aktualizację programu wraz z modułem \"" + name + "\".\n\nMODUŁ NIE ZOSTANIE "
           "ZAŁADOWANY!!!\n";
}

const std::string versionText = versionTextFor(module);

const std::string notInitialisedText =
    "Moduł \"" + module + "\" nie został poprawnie zainicjowany,\nwięc NIE BĘDZIE AKTYWNY!";

const Json registered = event("register", {{"result", 0}, {"name", "Raport WZ Dorv"}});
// A refusal still carries the module's name; only the result tells it from a successful
// registration.
const Json refused = event("register", {{"result", -1}, {"name", "Raport WZ Dorv"}});
const Json callbackFromRegistration = event("callback", {{"via", "registration"}, {"args", {1, -1}}});
// Same arguments as the callback above but reached another way: expected where the diagnostics run
// with no registration before them, once for each display.
const Json callbackFromHost = event("callback", {{"via", 30006}, {"args", {1, -1}}});
const Json diagnosticsDone = event("diagnostics", {{"result", 0}});
const Json menuRemoved = event("menuRemove", {{"command", 31036}});

// One row of the table. renamedTo stands last and has a default, so rows that load the DLL under
// its own name can leave it out.
struct LoadCase {
    const char* name;
    const char* fixture;
    std::vector<Json> expected;
    const char* renamedTo = nullptr;  // the built DLL copied under this file name (UTF-8) and loaded
    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
    // raw bytes.
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

// A refused registration, then the diagnostics with their one message.
std::vector<Json> refusedThenShown(const std::string& text) {
    // The callback comes by way of the registration even when that was refused, and before the
    // box.
    return {refused, callbackFromRegistration, stopBox(text), diagnosticsDone};
}

const std::vector<LoadCase> loadCases = {
    {"CompatibleHostRegistersAndUnregistersTwice", "load/compatible_host.json",
     {registered, event("fixedAnswers", {{"30009", 0}, {"30010", -1234567890}}),
      callbackFromRegistration, stopBox(notInitialisedText), diagnosticsDone,
      menuRemoved, event("unregister", {{"result", 0}}),
      menuRemoved, event("unregister", {{"result", 0}})}},
    {"InterfaceVersion111IsRefused", "load/interface_version_111.json", refusedThenShown(versionText)},
    {"InterfaceVersion113IsRefused", "load/interface_version_113.json", refusedThenShown(versionText)},
    // The system names the file in Windows-1250; the message shows it in Mazovia.
    {"RenamedModuleIsNamedInTheHostsCodePage", "load/interface_version_111.json",
     refusedThenShown(versionTextFor("Wtyczka_Łódź.dll")), "Wtyczka_Łódź.dll"},
    {"OfakRecordOf540IsListed", "load/ofak_record_540.json",
     refusedThenShown(sizeMismatchText(sizeRow("Ofak", "536", "540")))},
    {"AbsentW3TableIsListedAsBrak", "load/w3_table_absent.json",
     refusedThenShown(sizeMismatchText(sizeRow("w3", "216", "brak")))},
    {"OneMissingEntryPointIsNamed", "load/one_entry_point_missing.json",
     refusedThenShown(missingFunctionsText("funkcję o numerze 52256", "jej"))},
    {"ThreeMissingEntryPointsAreListedAscending", "load/three_entry_points_missing.json",
     refusedThenShown(missingFunctionsText("funkcje o numerach 30018, 51594, 52256", "ich"))},
    {"TenMissingEntryPointsListTheFirstEightOfBindingOrder", "load/ten_entry_points_missing.json",
     refusedThenShown(missingFunctionsText(
         "funkcje o numerach 30620, 38511, 41399, 52029, 52033, 52224, 52352, 52541", "ich"))},
    {"UntouchedFeatureRecordShowsAllFeaturesMissing", "load/feature_record_untouched.json",
     {registered, callbackFromRegistration,
      stopBox("Program nie obsługuje cech 0xFFFFFFFF,\nktóre są niezbędne dla modułu 'Raport WZ Dorv'."),
      diagnosticsDone}},
    {"FeatureMaskWrittenByTheHostIsShown", "load/feature_mask_written.json",
     {registered, callbackFromRegistration,
      stopBox("Program nie obsługuje cech 0x00000010,\nktóre są niezbędne dla modułu 'Raport WZ Dorv'."),
      diagnosticsDone}},
    {"ModuleRefusedByHostShowsTheHostsExplanation", "load/module_refused_by_host.json",
     refusedThenShown("Wtyczka nie pasuje do tej wersji programu: brak podpisu.")},
    // Without a registration the first display finds the sizes in the version test; the
    // second has the list.
    {"DiagnosticsBeforeRegistrationShowVersionsThenTheList", "load/diagnostics_before_registration.json",
     {callbackFromHost, stopBox(versionText), diagnosticsDone,
      callbackFromHost, stopBox(sizeMismatchText(sizeRow("Ofak", "536", "540"))), diagnosticsDone}},
    {"HostWithoutCallbackIsNotCalledBack", "load/no_host_callback.json",
     {stopBox(notInitialisedText), diagnosticsDone}},
    {"NullRegistrationRecordRegistersWithoutName", "load/null_registration_record.json",
     {event("register", {{"result", 0}, {"name", nullptr}}), menuRemoved,
      event("unregister", {{"result", 0}})}},
    // No host module: every binding misses, registration refuses, and with no message box
    // bound the diagnostics show nothing; unregistration skips the unbound menu removal.
    {"AbsentHostRefusesAndShowsNothing", "load/host_absent.json",
     {refused, callbackFromRegistration, diagnosticsDone, event("unregister", {{"result", 0}})}},
};

class LoadScenario : public ::testing::TestWithParam<LoadCase> {};

// A copy of the built DLL under another name, beside the test's outputs.
std::string renamedPlugin(const char* utf8Name) {
    char directory[MAX_PATH];
    GetCurrentDirectoryA(sizeof directory, directory);
    const std::string path = std::string(directory) + "\\" + testing_support::windows1250(utf8Name);
    // FALSE lets the copy replace one left by an earlier test or run, as two tests use the same
    // name. EXPECT is used because ASSERT needs a function returning void; after a failed copy the
    // path is still returned.
    EXPECT_TRUE(CopyFileA((simclient::programDirectory() + "ExportWZDorv.dll").c_str(), path.c_str(), FALSE));
    return path;
}

TEST_P(LoadScenario, GivesTheExpectedTranscript) {
    const LoadCase& c = GetParam();
    const auto run = runScenarioFile(c.fixture, c.renamedTo ? renamedPlugin(c.renamedTo) : "");
    // Stops here on a failed run, so its error is shown without a transcript mismatch on top.
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_TRUE(sequenceIs(run.events, c.expected));
}

// The row's name ends the test's name, as in
// Fixtures/LoadScenario.GivesTheExpectedTranscript/OfakRecordOf540IsListed. Names must therefore
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, LoadScenario, ::testing::ValuesIn(loadCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The plug-in's path comes in the system's code page (Windows-1250); the transcript has it in
// UTF-8, its Polish letters whole.
TEST(LoadScenario, TranscriptNamesThePluginsPathInUtf8) {
    const auto run = runScenarioFile("load/compatible_host.json", renamedPlugin("Wtyczka_Łódź.dll"));
    ASSERT_EQ(run.of("load").size(), 1u);
    const std::string path = run.of("load")[0]["plugin"].get<std::string>();
    // Only the end is compared, since the directory depends on where the tests run. Ł is the byte
    // A3 in Windows-1250 but C5 81 in UTF-8, so an unconverted path fails here.
    EXPECT_TRUE(path.ends_with("\\Wtyczka_Łódź.dll")) << path;
    ASSERT_EQ(run.of("unload").size(), 1u);
    EXPECT_EQ(run.of("unload")[0]["plugin"], path);
}

// Both hosts make registration refuse, as the table shows, yet loading and unloading must each
// report 0: a refusal is no load failure.
TEST(LoadScenario, PluginLoadsAndUnloadsWhateverTheHost) {
    for (const char* fixture : {"load/host_absent.json", "load/ten_entry_points_missing.json"}) {
        CONTEXT(fixture);
        const auto run = runScenarioFile(fixture);
        // The count is asserted before the element is indexed; a failure ends the whole test, so a
        // later fixture is not run.
        ASSERT_EQ(run.of("load").size(), 1u);
        EXPECT_EQ(run.of("load")[0]["result"], 0);
        ASSERT_EQ(run.of("unload").size(), 1u);
        EXPECT_EQ(run.of("unload")[0]["result"], 0);
    }
}

}  // namespace
