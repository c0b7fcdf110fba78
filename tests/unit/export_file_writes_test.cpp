// Writing the files through the host: what the host answers and what reaches the disk.
#include <gtest/gtest.h>

#include <cstring>

#include "export_file_text.h"
#include "export_fixture.h"

namespace {

using unit::ExportRun;
using unit::SlotOverride;
using unit::filesUnder;

// The resize wrappers below reach the host's real service through this pointer, so a test fills it
// from SlotOverride::original() before the first resize; until then a forwarded call would go
// through null.
void* originalResize = nullptr;
bool zeroSizeAsked = false;
int32_t HOST_SERVICE_CALL resizeAsTheHost(void** block, int32_t bytes) {
    // Or-ing with the old value keeps the flag set: once a request for 0 bytes was seen, later
    // requests of other sizes cannot clear it.
    zeroSizeAsked = zeroSizeAsked || bytes == 0;
    return reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void**, int32_t)>(originalResize)(block, bytes);
}
// A host that answers a block also for a resize to 0 bytes.
int32_t HOST_SERVICE_CALL resizeKeepingABlock(void** block, int32_t bytes) {
    // Recorded here because the forwarded call no longer shows it: a request for 0 bytes goes on
    // as 1, so resizeAsTheHost sees a non-zero size.
    zeroSizeAsked = zeroSizeAsked || bytes == 0;
    return resizeAsTheHost(block, bytes == 0 ? 1 : bytes);
}
// A host that refuses a resize to 0 bytes.
int32_t HOST_SERVICE_CALL resizeRefusingZero(void** block, int32_t bytes) {
    zeroSizeAsked = zeroSizeAsked || bytes == 0;
    // A request for 0 bytes does not reach the real service, so the caller's block pointer is left
    // as it was.
    return bytes == 0 ? 0 : resizeAsTheHost(block, bytes);
}

struct ZeroSizeHost {
    const char* name;
    int32_t(HOST_SERVICE_CALL* resize)(void**, int32_t);
    friend void PrintTo(const ZeroSizeHost& c, std::ostream* os) { *os << c.name; }
};

class NothingMatched : public ExportRun, public ::testing::WithParamInterface<ZeroSizeHost> {};

// No invoice of the period links a document, so no lines are read: whatever the host would
// answer to a zero-size block, none is asked for and neither file is written.
TEST_P(NothingMatched, AsksForNoMemoryAndWritesNoFile) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride resize(host::Slot::resizeBlock, GetParam().resize);
    // Stored before the report object is built and its tables are opened, so that no resize can
    // reach a wrapper while the pointer is still unset.
    originalResize = resize.original();
    zeroSizeAsked = false;
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r, {.periodFrom = "15.01.01", .periodTo = "15.01.31"});  // no invoice in this period
    EXPECT_EQ(unit::steps::collectLinks(r), exporting::ScanResult::done);
    EXPECT_EQ(unit::steps::collectWzRows(r), exporting::ScanResult::done);
    EXPECT_EQ(r.lists.rows.count(), 0);  // no link of the period: no document's lines are read
    EXPECT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    // Both writers answer noData rather than an error, and each tells the user so: the two calls
    // give the two equal messages checked at the end.
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::noData);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::noData);
    EXPECT_FALSE(zeroSizeAsked);
    EXPECT_FALSE(exportFile("MAGAZYN GŁÓWNY\\1501.csv"));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, NothingMatched,
                         ::testing::Values(ZeroSizeHost{"FreesTheBlock", &resizeAsTheHost},
                                           ZeroSizeHost{"KeepsABlock", &resizeKeepingABlock},
                                           ZeroSizeHost{"RefusesZero", &resizeRefusingZero}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ExportRun, DetailFileThatCannotOpenStillLetsTheSummaryBeWritten) {
    auto scenario = testing_support::fixture("export/invoice_rules.json");
    // The fault gives the file's name and its open mode, so the detail file fails when it is
    // opened for text writing, while r1605.csv must still open.
    scenario["faults"]["fileOpenFail"] = {"1605.csv:wt"};
    run(scenario.dump());
    EXPECT_EQ(detailResult, exporting::FileResult::notCreated);
    EXPECT_EQ(summaryResult, exporting::FileResult::written);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Błąd utworzenia pliku w ścieżce.");
    EXPECT_TRUE(exportFile("MAGAZYN GŁÓWNY\\r1605.csv"));
}

// Host services that write as asked but answer what the test says.
void* originalWrite = nullptr;
void* originalBlocks = nullptr;
void* originalClose = nullptr;
int writesSeen = 0;
int writeLost = 0;  // the write (from 1) that reaches no disk, yet is answered as written

int32_t HOST_SERVICE_CALL writeAnsweringFailure(void* stream, const char* format, const char* text) {
    // The service is variadic, so it is called through a variadic type, while the wrapper itself
    // can name the one text that follows the format. The text is written before the false answer
    // is given.
    reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void*, const char*, ...)>(originalWrite)(stream, format, text);
    return -1;
}
int32_t HOST_SERVICE_CALL blocksAnsweringFailure(const void* data, int32_t size, int32_t count, void* stream) {
    reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(const void*, int32_t, int32_t, void*)>(originalBlocks)(data, size, count, stream);
    return 0;
}
int32_t HOST_SERVICE_CALL closeAnsweringFailure(void* stream) {
    reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void*)>(originalClose)(stream);
    return -1;
}
int32_t HOST_SERVICE_CALL writeLosingOne(void* stream, const char* format, const char* text) {
    // The counter goes up first and is then compared: with writeLost at 3, writes 1 and 2 pass,
    // write 3 is dropped with its full length as the answer, and write 4 onwards passes again.
    if (++writesSeen == writeLost) return static_cast<int32_t>(std::strlen(text));
    return reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void*, const char*, ...)>(originalWrite)(stream, format, text);
}
// Answers the full block count without touching the stream, so the answer alone cannot show that
// nothing was written.
int32_t HOST_SERVICE_CALL blocksLosingAll(const void*, int32_t, int32_t count, void*) { return count; }

TEST_F(ExportRun, FailureAnswersOfTheHostDoNotFailWholeWrites) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride write(host::Slot::writeFormatted, &writeAnsweringFailure);
    SlotOverride blocks(host::Slot::writeBlocks, &blocksAnsweringFailure);
    SlotOverride close(host::Slot::closeStream, &closeAnsweringFailure);
    originalWrite = write.original();
    originalBlocks = blocks.original();
    originalClose = close.original();
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    r.saveOptions();
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    ASSERT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::written);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::written);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);  // WZ/1277/16?, then both files as written; the options saved
    EXPECT_NE(texts[1].find("zapisano 7 pozycji."), std::string::npos);
    EXPECT_NE(texts[2].find("zapisano 5 pozycji."), std::string::npos);
    // The block write answered 0, yet the record of 59 bytes is whole on disk and no message about
    // the options was shown.
    EXPECT_EQ(dataFile("ExportWZDorv.dat")->size(), 59u);
}

TEST_F(ExportRun, SuccessAnswersOfTheHostDoNotHideALostWrite) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride write(host::Slot::writeFormatted, &writeLosingOne);
    SlotOverride blocks(host::Slot::writeBlocks, &blocksLosingAll);
    originalWrite = write.original();
    // The counter and the lost write's number are globals, set before the first write so that an
    // earlier run cannot shift which write is lost.
    writesSeen = 0;
    writeLost = 3;  // the detailed file's second row
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    r.saveOptions();
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    ASSERT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::notWritten);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::written);
    const auto texts = messageTexts();
    // Messages come in the order of the steps: the options first, as saveOptions runs before the
    // scans, then WZ/1277/16?, the lost detail file and the summary.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!");
    EXPECT_TRUE(texts[2].starts_with("Błąd zapisu pliku:\n\x02")) << texts[2];
    EXPECT_TRUE(texts[2].ends_with("\\EXPORT\\MAGAZYN GŁÓWNY\\1605.csv\x01")) << texts[2];
    EXPECT_NE(texts[3].find("zapisano 5 pozycji."), std::string::npos);
    // The lost file is neither there nor left behind under its temporary name.
    EXPECT_EQ(filesUnder(testing_support::hostOnlyOutDir() + "\\data\\EXPORT"), std::vector<std::string>{"r1605.csv"});
}

}  // namespace
