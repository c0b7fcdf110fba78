// The report dialog step and the settings dialog through the simulated dialog service,
// driven by keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "report/dialog_resources.h"
#include "report/report_dialog_state.h"
#include "report/report_object.h"
#include "support/context.h"
#include "unit_host.h"

namespace {

using report::CExportWZDorv;
using report::ReportOptions;
using testing_support::Json;
using unit::PluginInHost;
using unit::SlotOverride;

// An options file of the given pairs and source warehouse, as the scenario's hex.
std::string optionsHex(int16_t source, std::array<int16_t, 3> warehouses, std::array<int32_t, 3> counterparties,
                       int32_t runCounterparty = 0) {
    // Value-initialised, so the period and name texts start out as zero bytes and the stored
    // record differs from one saved after the dialog has set a period.
    ReportOptions o{};
    o.sourceWarehouse = source;
    o.runCounterparty = runCounterparty;
    // Index i joins a warehouse to its counterparty: {2, 0, 0} with {501, 0, 0} pairs warehouse 2
    // with 501 and leaves two pairs unset.
    for (int i = 0; i < 3; ++i) o.pairWarehouse[i] = warehouses[i], o.pairCounterparty[i] = counterparties[i];
    return testing_support::hex(std::string(reinterpret_cast<const char*>(&o), sizeof o));
}

// The host most tests here start from: a fixed day, so that periods and drawings stay the same,
// warehouse 3 without a name, and an adjustment that turns warehouse 0 into 1 in mode 8. Tests
// that need an unset warehouse to stay 0 remove that adjustment.
Json world(const std::string& optionsFileHex = "") {
    Json w = {
        {"host", {{"today", "2016-05-17"}, {"warehouseAdjust", {{"8", {{"0", 1}}}}}}},
        {"warehouses", {{{"number", 1}, {"name", "MAGAZYN GŁÓWNY"}}, {{"number", 2}, {"name", "Płock"}},
                        {{"number", 3}, {"name", ""}}}},
        {"counterparties", {{{"id", 501}, {"symbol", "DORV"}, {"name", "Dorv"}},
                            {{"id", 502}, {"symbol", "ODBIORCA-ŁÓDŹ"}, {"name", "Odbiorca"}}}}};
    // Without hex the entry is left out altogether, so the plug-in finds no options file, which is
    // not the same as finding an empty one.
    if (!optionsFileHex.empty()) w["files"]["ExportWZDorv.dat"]["hex"] = optionsFileHex;
    return w;
}

class ReportDialog : public PluginInHost {
protected:
    // Runs the step with these keys; every key must be taken.
    report::DialogChoice runWith(const Json& scenario, const std::vector<std::string>& keyList) {
        // The order matters: the host must be loaded before keys are queued and before the report
        // object asks it for its mode, and the tables must be open before the dialog runs.
        load(scenario.dump());
        keys(keyList);
        report_.emplace(report::interactiveFromHost());  // as every creator of a report object
        EXPECT_EQ(report_->openTables(), report::TablesOpened::all);
        const report::DialogChoice result = report_->runReportDialog();
        // A key left over means the dialog closed earlier than the test's script assumes, so the
        // later checks would be about another situation.
        EXPECT_EQ(live("keysLeft"), 0);
        // The streamed text is evaluated only when the check fails, so element 0 exists whenever
        // it is read.
        EXPECT_TRUE(events("scriptError").empty()) << events("scriptError")[0].dump();
        EXPECT_EQ(live("eventBinders"), 0);
        return result;
    }
    void TearDown() override {
        // The report goes before the host it works with. Left to the fixture's destructor, it
        // would outlive the base class's TearDown().
        report_.reset();
        PluginInHost::TearDown();
    }
    ReportOptions savedOptions() const {
        ReportOptions o{};
        const auto file = dataFile("ExportWZDorv.dat");
        EXPECT_TRUE(file && file->size() == sizeof o);
        // A missing or wrongly sized file has already failed the check above. The smaller of the
        // two sizes keeps the copy within both buffers, and bytes not in the file stay zero.
        if (file) std::memcpy(&o, file->data(), std::min(file->size(), sizeof o));
        return o;
    }
    // Optional because the report can only be built once a scenario is loaded, and because a test
    // may drop it before loading another.
    std::optional<CExportWZDorv> report_;
};

const std::string noCounterparty = "Ten magazyn nie ma przyporządkowanego kontrahenta!";

TEST_F(ReportDialog, AcceptedWithAPairedWarehouseSavesItsCounterparty) {
    // The stored source warehouse is 0, so 2 can only come from the typed field. The first pair
    // then turns 2 into counterparty 501, which is saved together with the warehouse's name.
    EXPECT_EQ(runWith(world(optionsHex(0, {2, 0, 0}, {501, 0, 0})), {"type:0x4101:2", "F12"}), report::DialogChoice::accepted);
    EXPECT_EQ(+report_->options.runCounterparty, 501);
    EXPECT_EQ(+savedOptions().runCounterparty, 501);
    EXPECT_EQ(+savedOptions().sourceWarehouse, 2);
    // The scenario gives the name in UTF-8, while the record holds the host's single-byte text,
    // where this letter is 0x92.
    EXPECT_STREQ(savedOptions().sourceWarehouseName, "P\x92ock");
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(ReportDialog, FirstPairWithTheWarehouseDecidesEvenWithoutCounterparty) {
    // Warehouse 2 stands in two pairs, first with 0 and then with 501. The search stops at the
    // first match, so the unset counterparty refuses the choice although a later pair has one.
    const std::string stored = optionsHex(2, {2, 2, 0}, {0, 501, 0});
    EXPECT_EQ(runWith(world(stored), {"F12", "Esc"}), report::DialogChoice::cancelled);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{noCounterparty});
    // The stored period texts are empty while the open dialog has already set May 2016 in memory,
    // so any save on the way would change these bytes.
    EXPECT_EQ(events("dialog").size(), 2u);  // shown again after the message
    // Cancelled in the end: the file still holds the options it had.
    EXPECT_EQ(testing_support::hex(*dataFile("ExportWZDorv.dat")), stored);
}

TEST_F(ReportDialog, WarehouseZeroWithUnsetPairsIsRefused) {
    Json w = world();
    // With no adjustment the warehouse stays 0 and equals the 0 of the unset pairs. Such a match
    // gives counterparty 0, so F12 is refused each time and the dialog comes back.
    w["host"]["warehouseAdjust"] = Json::object();
    EXPECT_EQ(runWith(w, {"F12", "F12", "Esc"}), report::DialogChoice::cancelled);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{noCounterparty, noCounterparty}));
    EXPECT_FALSE(dataFile("ExportWZDorv.dat"));
}

TEST_F(ReportDialog, CancelledListKeepsTheFieldAndItsAnswerStartsTheNextList) {
    // The list starts at the previous answer, not at the field: 0 the first time although the
    // field holds 2, then -1 after the cancelled list. The cancelled answer is remembered, but
    // only the pick of 3 is written to the field.
    EXPECT_EQ(runWith(world(optionsHex(2, {0, 0, 0}, {0, 0, 0})), {"F4", "pick:cancel", "F4", "pick:3", "Esc"}), report::DialogChoice::cancelled);
    const auto picks = events("pickList");
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0]["start"], 0);
    EXPECT_EQ(picks[0]["answer"], -1);
    EXPECT_EQ(picks[1]["start"], -1);
    EXPECT_EQ(report::reportDialogState.lastPickedWarehouse, 3);
    EXPECT_EQ(+report_->options.sourceWarehouse, 3);
    EXPECT_STREQ(report_->options.sourceWarehouseName, "--------");  // warehouse 3 has no name
}

struct PeriodCase {
    const char* name;
    const char* today;
    // Without the closing Esc, which the test adds itself.
    std::vector<std::string> keys;
    const char* from;
    const char* to;
    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
};

class Period : public ReportDialog, public ::testing::WithParamInterface<PeriodCase> {};

// Cancelling does not undo the period in memory, so it can be read from the options after Esc.
TEST_P(Period, IsTheWholeMonth) {
    Json w = world();
    w["host"]["today"] = GetParam().today;
    std::vector<std::string> k = GetParam().keys;
    k.push_back("Esc");
    runWith(w, k);
    EXPECT_STREQ(report_->options.periodFrom, GetParam().from);
    EXPECT_STREQ(report_->options.periodTo, GetParam().to);
}

// 0x4103 is the period's start field and 0x4104 its end field. Confirming either one computes the
// month anew from the start field, so 16.09.09 typed as the end gives way to 16.05.31. An empty
// start means the current month, and text that is no date brings back the period set before, typed
// or not.
INSTANTIATE_TEST_SUITE_P(
    Months, Period,
    ::testing::Values(PeriodCase{"ThirtyFirstOfJanuary", "2016-01-31", {}, "16.01.01", "16.01.31"},
                      PeriodCase{"LeapDay", "2016-02-29", {}, "16.02.01", "16.02.29"},
                      PeriodCase{"FebruaryOfACommonYear", "2015-02-10", {}, "15.02.01", "15.02.28"},
                      PeriodCase{"December", "2016-12-15", {}, "16.12.01", "16.12.31"},
                      PeriodCase{"April", "2016-04-01", {}, "16.04.01", "16.04.30"},
                      PeriodCase{"TypedDateGivesItsMonth", "2016-05-17", {"type:0x4103:16.02.10"}, "16.02.01", "16.02.29"},
                      PeriodCase{"EmptyDateGivesTheCurrentMonth", "2016-05-17", {"type:0x4103:"}, "16.05.01", "16.05.31"},
                      PeriodCase{"ConfirmedPeriodToRecomputesFromPeriodFrom", "2016-05-17",
                                 {"type:0x4104:16.09.09"}, "16.05.01", "16.05.31"},
                      PeriodCase{"TextThatIsNoDateKeepsThePeriod", "2016-05-17", {"type:0x4103:abc"}, "16.05.01", "16.05.31"},
                      PeriodCase{"DayBeyondTheMonthKeepsThePeriod", "2016-05-17", {"type:0x4103:16.05.32"}, "16.05.01", "16.05.31"},
                      PeriodCase{"DayZeroKeepsThePeriod", "2016-05-17", {"type:0x4103:16.02.00"}, "16.05.01", "16.05.31"},
                      PeriodCase{"TypedLeapDayGivesFebruary", "2016-05-17", {"type:0x4103:16.02.29"}, "16.02.01", "16.02.29"},
                      PeriodCase{"ThirtiethOfFebruaryKeepsThePeriod", "2016-05-17", {"type:0x4103:16.02.30"}, "16.05.01",
                                 "16.05.31"},
                      PeriodCase{"LeapDayOfACommonYearKeepsThePeriod", "2016-05-17", {"type:0x4103:15.02.29"}, "16.05.01",
                                 "16.05.31"},
                      PeriodCase{"NoDateKeepsATypedPeriodNotTheCurrentMonth", "2016-05-17",
                                 {"type:0x4103:16.02.10", "type:0x4103:16.13.01"}, "16.02.01", "16.02.29"}),
    [](const auto& row) { return std::string(row.param.name); });

// A host whose split writes nothing for a text it cannot read.
int32_t HOST_SERVICE_CALL splitWritingNothing(const char*, int32_t*, int32_t*, int32_t*, int32_t) { return 1; }

TEST_F(ReportDialog, SplitThatWritesNothingLeavesThePeriodAsItWas) {
    load(world().dump());
    CExportWZDorv r(1);
    // Sets May 2016 as the period that the refused text must bring back.
    EXPECT_EQ(r.setPeriodFromDate(nullptr), report::PeriodSet::month);
    SlotOverride split(host::Slot::splitDate, &splitWritingNothing);
    // The typed text has already overwritten the old start, so the plug-in can restore it only
    // from somewhere other than this field. The 4 bytes include the terminator.
    std::memcpy(r.options.periodFrom, "abc", 4);  // typed into the field, which is the record
    EXPECT_EQ(r.setPeriodFromDate("abc"), report::PeriodSet::notADate);
    EXPECT_STREQ(r.options.periodFrom, "16.05.01");
    EXPECT_STREQ(r.options.periodTo, "16.05.31");
}

// A host whose split gives whatever the text's numbers say, a day that does not exist too.
int32_t HOST_SERVICE_CALL splitWithoutChecking(const char* text, int32_t* year, int32_t* month, int32_t* day, int32_t) {
    int yy = 0, mm = 0, dd = 0;
    // "16.02.30" passes as year 2016, month 2, day 30 with result 0. The refusal of such a day
    // must therefore come from the plug-in's own check.
    if (std::sscanf(text, "%d.%d.%d", &yy, &mm, &dd) != 3) return 1;
    *year = 2000 + yy, *month = mm, *day = dd;
    return 0;
}

TEST_F(ReportDialog, DayThatDoesNotExistLeavesThePeriodAsItWas) {
    load(world().dump());
    CExportWZDorv r(1);
    EXPECT_EQ(r.setPeriodFromDate(nullptr), report::PeriodSet::month);  // May 2016
    SlotOverride split(host::Slot::splitDate, &splitWithoutChecking);
    for (const char* date : {"16.02.30", "15.02.29", "16.04.31", "16.02.00", "16.13.01", "16.00.10"}) {
        CONTEXT(date);
        // Eight characters and the terminator fill the 9-byte field exactly.
        std::memcpy(r.options.periodFrom, date, 9);  // typed into the field, which is the record
        EXPECT_EQ(r.setPeriodFromDate(date), report::PeriodSet::notADate);
        EXPECT_STREQ(r.options.periodFrom, "16.05.01");
        EXPECT_STREQ(r.options.periodTo, "16.05.31");
    }
    std::memcpy(r.options.periodFrom, "16.02.29", 9);
    EXPECT_EQ(r.setPeriodFromDate("16.02.29"), report::PeriodSet::month);  // a leap day is a day
    EXPECT_STREQ(r.options.periodFrom, "16.02.01");
    // Each month's first and last days are days, the day after its last is not (and leaves the
    // period as the last day set it).
    static constexpr int lastDays2016[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        const int last = lastDays2016[month - 1];
        const auto twoDigits = [](int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); };
        // The order carries the check: the month's last day sets the period, then the day after it
        // is refused. In April, 16.04.30 gives 16.04.01, and after 16.04.31 the start must still
        // read 16.04.01, so all three days expect the same text.
        for (int day : {1, last, last + 1}) {
            const std::string date = "16." + twoDigits(month) + "." + twoDigits(day);
            CONTEXT(date);
            std::memcpy(r.options.periodFrom, date.c_str(), 9);
            EXPECT_EQ(r.setPeriodFromDate(date.c_str()), day <= last ? report::PeriodSet::month : report::PeriodSet::notADate);
            EXPECT_EQ(std::string(r.options.periodFrom), "16." + twoDigits(month) + ".01");
        }
    }
}

TEST_F(ReportDialog, SettingsShowAnEmptySymbolEmptyAndDashesOnlyForUnsetOrMissing) {
    // One counterparty of each kind: 503 is registered with an empty symbol and shows blank, 0 is
    // unset and shows dashes, and 999 is not registered, showing dashes and raising the only
    // message. Warehouse 3 has no name, so it shows dashes as well.
    Json w = world(optionsHex(0, {1, 2, 3}, {503, 0, 999}));
    w["counterparties"].push_back({{"id", 503}, {"symbol", ""}, {"name", "Bez symbolu"}});
    runWith(w, {"F11", "Esc", "Esc"});
    // Entry 0 is the report dialog and entry 1 the settings opened from it by F11.
    const std::vector<std::string> screen = events("dialog").at(1)["screen"];
    ASSERT_GE(screen.size(), 5u);
    EXPECT_EQ(screen[2], "│  [F2 Mag. ] [MAGAZYN GŁÓWNY] [F3 Kont.] [              ]  │");
    EXPECT_EQ(screen[3], "│  [F4 Mag. ] [Płock         ] [F5 Kont.] [--------      ]  │");
    EXPECT_EQ(screen[4], "│  [F6 Mag. ] [--------      ] [F7 Kont.] [--------      ]  │");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Brak kontrahenta: 999\nw rejestrze kontrahentow!!!"});
}

TEST_F(ReportDialog, SettingsAcceptedAreSavedEvenWhenTheReportIsCancelled) {
    // F12 accepts the settings and saves them, and the Esc after it cancels only the report. The
    // record written then must carry the stored run counterparty 77 and not one worked out for
    // this run.
    EXPECT_EQ(runWith(world(optionsHex(0, {0, 0, 0}, {0, 0, 0}, 77)), {"F11", "F3", "pick:502", "F2", "pick:2", "F12", "Esc"}), report::DialogChoice::cancelled);
    const ReportOptions saved = savedOptions();
    EXPECT_EQ(+saved.pairCounterparty[0], 502);
    EXPECT_EQ(+saved.pairWarehouse[0], 2);
    EXPECT_EQ(+saved.runCounterparty, 77);  // as loaded at the start of the run
    const auto dialogs = events("dialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1]["number"], 20063);
}

TEST_F(ReportDialog, StoredCounterpartyMissingFromTheRegisterIsClearedWithAMessage) {
    runWith(world(optionsHex(0, {1, 2, 0}, {501, 999, 0})), {"F11", "Esc", "Esc"});
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Brak kontrahenta: 999\nw rejestrze kontrahentow!!!"});
    // The settings were left with Esc, yet the clearing remains: it is made in the options
    // themselves when the missing counterparty is met.
    EXPECT_EQ(+report_->options.pairCounterparty[1], 0);
    EXPECT_EQ(+report_->options.pairCounterparty[0], 501);
}

TEST_F(ReportDialog, CancelledCounterpartyListClearsThePair) {
    runWith(world(optionsHex(0, {1, 2, 0}, {501, 502, 0})), {"F11", "F5", "pick:cancel", "Esc", "Esc"});
    // Here too Esc does not bring back the old 502, since the cancelled list had already written 0
    // to the pair.
    EXPECT_EQ(+report_->options.pairCounterparty[1], 0);
    EXPECT_EQ(+report_->options.pairCounterparty[0], 501);
    EXPECT_TRUE(messageTexts().empty());  // cleared, not a counterparty the register lacks
}

TEST_F(ReportDialog, CancelledWarehouseListClearsThePair) {
    Json w = world(optionsHex(0, {1, 2, 0}, {501, 502, 0}));
    // With the adjustment in place the cleared 0 would become warehouse 1, and the check for 0
    // below would fail.
    w["host"].erase("warehouseAdjust");  // the host leaves every number as it is
    runWith(w, {"F11", "F4", "pick:cancel", "F12", "Esc"});
    // The list answers -1 when cancelled, but the pair must be stored as 0, the mark of an unset
    // one.
    ASSERT_EQ(events("pickList").at(0)["answer"], -1);
    const ReportOptions saved = savedOptions();
    EXPECT_EQ(+saved.pairWarehouse[1], 0);
    EXPECT_EQ(+saved.pairWarehouse[0], 1);
    EXPECT_EQ(+saved.pairCounterparty[1], 502);  // the payer of the pair stays
    // The settings dialog ends before the report dialog around it, so it is entry 0 here, unlike
    // in the list of opened dialogs. Row 3 is the second pair.
    const std::string row3 = events("dialogEnd").at(0)["screen"][3];
    EXPECT_NE(row3.find("[F4 Mag. ] [--------      ]"), std::string::npos) << row3;
}

// The dialog refreshes the host's screen twice after a period field is confirmed, once for
// each of the two fields written: the host redraws one field a refresh.
TEST_F(ReportDialog, ConfirmedPeriodFieldRefreshesTheDialogTwice) {
    const auto refreshes = [&](const std::vector<std::string>& typed) {
        std::vector<std::string> k = typed;
        k.push_back("Esc");
        runWith(world(), k);
        int count = 0;
        // Counts only the calls with exactly these three arguments, which ask for a refresh. Other
        // dialog commands are in the same list.
        for (const auto& c : events("dialogCommand")) count += c["args"] == Json({0, 0x8000, 1});
        report_.reset();  // before the next load() opens a new host
        return count;
    };
    // The refreshes made by opening and cancelling alone are the base, so the checks below depend
    // only on what each confirmed field adds.
    const int opened = refreshes({});
    EXPECT_EQ(refreshes({"type:0x4103:16.02.10"}), opened + 2);
    EXPECT_EQ(refreshes({"type:0x4104:16.09.09"}), opened + 2);
    // The second text is no date, yet it adds two refreshes like the first: the restored start and
    // end have to be drawn again as well.
    EXPECT_EQ(refreshes({"type:0x4103:16.02.10", "type:0x4103:abc"}), opened + 4);
}

TEST_F(ReportDialog, SettingsOpenWithAdjustedWarehousesAndUnsetMarks) {
    runWith(world(), {"F11", "Esc", "Esc"});
    // There is no options file, so all pairs start at 0, and opening the settings is enough to
    // change the first warehouse to 1. Its counterparty has no such adjustment and stays marked as
    // unset.
    EXPECT_EQ(+report_->options.pairWarehouse[0], 1);  // 51544 turns 0 into 1 (mode 8)
    const auto settings = events("dialog")[1]["screen"];
    const std::string row2 = settings[2];
    EXPECT_NE(row2.find("MAGAZYN GŁÓWNY"), std::string::npos) << row2;
    EXPECT_NE(row2.find("--------"), std::string::npos) << row2;
}

TEST_F(ReportDialog, SilentModeShowsNoDialogAndSavesNothing) {
    // The record holds a complete earlier choice, warehouse 2 with counterparty 501, so the step
    // can be accepted without asking anybody. The period is still set to the current month in
    // memory.
    const std::string stored = optionsHex(2, {2, 0, 0}, {501, 0, 0}, 501);
    Json w = world(stored);
    w["host"]["silent"] = true;
    EXPECT_EQ(runWith(w, {}), report::DialogChoice::accepted);
    EXPECT_TRUE(events("dialog").empty());
    EXPECT_EQ(+report_->options.runCounterparty, 501);
    EXPECT_STREQ(report_->options.periodFrom, "16.05.01");
    EXPECT_EQ(live("openFiles"), 0);
    // The file keeps its bytes: a saved record would hold the period set above.
    EXPECT_EQ(dataFile("ExportWZDorv.dat"), testing_support::bytesOfHex(stored));
}

// Stands in for the host's lookup of a control's data and finds none, whichever number is asked
// for.
void* HOST_SERVICE_CALL noControls(int32_t) { return nullptr; }

TEST_F(ReportDialog, HandlersSkipControlsTheDialogDoesNotHave) {
    load(world().dump());
    // The keys go through both the warehouse list and a period field, so the handlers of each meet
    // a null control. They must pass over it and leave the dialog running until Esc.
    keys({"F4", "pick:2", "type:0x4103:16.02.10", "Esc"});
    SlotOverride controls(host::Slot::controlData, &noControls);
    CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    EXPECT_EQ(r.runReportDialog(), report::DialogChoice::cancelled);
    EXPECT_EQ(live("keysLeft"), 0);
}

// The drawings are the simulator's expected outputs: tests/expected/dialogs/<number>.txt.
std::vector<std::string> expectedDrawing(int number) {
    std::ifstream in(std::string(SCENARIO_DIR) + "/../expected/dialogs/" + std::to_string(number) + ".txt");
    std::vector<std::string> lines;
    // A file that cannot be opened gives no lines, so a missing drawing fails the comparison
    // instead of passing unnoticed.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ReportDialog, DialogsAreDrawnAsExpected) {
    // F11 opens the settings from the report dialog, so one run draws both, and each is compared
    // with the file named by its own number.
    runWith(world(optionsHex(2, {1, 2, 0}, {501, 502, 0})), {"F11", "Esc", "Esc"});
    const auto dialogs = events("dialog");
    ASSERT_EQ(dialogs.size(), 2u);
    for (const auto& d : dialogs) {
        std::vector<std::string> screen = d["screen"];
        EXPECT_EQ(screen, expectedDrawing(d["number"])) << "dialog " << d["number"];
    }
}

// Runs the dialog directly on a buffer, without a report object, and so uses the plain host
// fixture.
TEST_F(PluginInHost, OrderNumberDialogIsDrawnAsExpected) {
    load(world().dump());
    keys({"type:#1:ZAM/9", "F12"});
    // Room for 40 characters and the terminator. The dialog edits this buffer itself: it starts
    // with ZAM/1 and holds the typed ZAM/9 after F12.
    char number[41] = "ZAM/1";
    // 20481 is the result when F12 closes the dialog.
    EXPECT_EQ(host::runDialog(report::dialogResources(), report::orderNumberDialogNumber, number, 0), 20481);
    EXPECT_STREQ(number, "ZAM/9");
    std::vector<std::string> screen = events("dialog").at(0)["screen"];
    EXPECT_EQ(screen, expectedDrawing(20033));
}

}  // namespace
