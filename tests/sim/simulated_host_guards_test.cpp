// The simulated host's guards, so that a fault of the plug-in cannot pass by luck: record
// buffers of exactly the declared size with no zero behind them, a pattern after each text's
// terminator, and a write check that no spelling of a path escapes.
#include <gtest/gtest.h>

#include <string>

#include "host/browse.h"
#include "host/host.h"
#include "host/host_file.h"
#include "unit/unit_host.h"

namespace {

using unit::PluginInHost;

constexpr int32_t everyDocument = 811;

TEST_F(PluginInHost, RecordBufferIsTheDeclaredSizeAndAByteBeyondItIsSeen) {
    load(R"({"host": {"recordSizes": {"44": 600}}})");
    host::TableDescriptor* tspr = host::openTable(44);
    ASSERT_EQ(tspr->recordSize, 600);
    EXPECT_NE(tspr->record[600], 0);  // no zero right behind the record
    EXPECT_EQ(live("damagedTables"), 0);
    tspr->record[599] = 1;            // inside: the plug-in's to write
    EXPECT_EQ(live("damagedTables"), 0);
    tspr->record[600] = 0;
    EXPECT_EQ(live("damagedTables"), 1);
}

TEST_F(PluginInHost, DescriptorOutsideItsRecordHookFieldIsTheHosts) {
    load();
    host::TableDescriptor* lines = host::openTable(45);
    lines->recordHook = nullptr;
    EXPECT_EQ(live("damagedTables"), 0);
    lines->recordSize = 516;
    EXPECT_EQ(live("damagedTables"), 1);
}

// The current record after a browse of all documents placed the first one.
const unsigned char* firstDocument(host::TableDescriptor* tspr) {
    host::Browse browse;
    EXPECT_TRUE(browse.startWithoutKey(tspr, everyDocument));
    EXPECT_TRUE(browse.next());
    browse.end();
    return tspr->record;
}

TEST_F(PluginInHost, TextsLeaveNoZeroBehindTheirTerminator) {
    load(R"({"documents": [{"key": 1, "type": "WZ", "number": "WZ/1", "note": "Uwaga"}]})");
    const unsigned char* r = firstDocument(host::openTable(44));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 436)), "Uwaga");
    for (std::size_t at = 436 + 6; at <= 536; ++at) EXPECT_NE(r[at], 0) << "note byte " << at;
    for (std::size_t at = 19 + 5; at <= 79; ++at) EXPECT_NE(r[at], 0) << "number byte " << at;
    EXPECT_EQ(r[80], 0);    // a byte no field names
    EXPECT_EQ(r[403], 0);   // a field the scenario does not give
}

TEST_F(PluginInHost, UnterminatedTextsLeaveNoZeroRightAfterTheirField) {
    load(R"({"documents": [{"key": 1, "type": "WZ", "number": "WZ/1", "note": "Uwaga"}],
             "faults": {"unterminatedTexts": true}})");
    const unsigned char* r = firstDocument(host::openTable(44));
    for (std::size_t at = 19; at <= 80; ++at) EXPECT_NE(r[at], 0) << "number byte " << at;
    for (std::size_t at = 436; at <= 537; ++at) EXPECT_NE(r[at], 0) << "note byte " << at;
    EXPECT_EQ(r[403], 0);   // a named field after a text keeps its value
}

struct PathCase {
    const char* name;
    const char* underDataDirectory;  // the name given to 52534 after the data directory
    bool outside;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class WriteCheck : public PluginInHost, public ::testing::WithParamInterface<PathCase> {};

TEST_P(WriteCheck, NormalisedPathDecides) {
    load();
    const std::string name = host::dataDirectory() + std::string(GetParam().underDataDirectory);
    { host::HostStream file(host::openHostFile(name.c_str(), "wb")); }
    std::size_t outside = 0;
    for (const auto& f : events("fault"))
        if (std::string(f["what"]).rfind("write outside EXPORT", 0) == 0) ++outside;
    EXPECT_EQ(outside, GetParam().outside ? 1u : 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedHost, WriteCheck,
    ::testing::Values(PathCase{"OptionsFile", "ExportWZDorv.dat", false},
                      PathCase{"OptionsFileThroughDot", ".\\ExportWZDorv.dat", false},
                      PathCase{"ExportFile", "EXPORT\\1605.csv", false},
                      PathCase{"OtherCase", "export\\1605.csv", false},
                      PathCase{"RepeatedSeparators", "EXPORT\\\\\\1605.csv", false},
                      PathCase{"UpAndOut", "EXPORT\\..\\..\\escape.csv", true},
                      PathCase{"UpIntoTheDataDirectory", "EXPORT\\..\\other.csv", true},
                      PathCase{"OptionsFileUnderAnotherName", "EXPORT\\..\\ExportWZDorv.log", true},
                      PathCase{"ForwardSlashesUp", "EXPORT/../../escape.csv", true},
                      // The options file's temporary names and lock beside it, and nothing like them.
                      PathCase{"OptionsTemporaryName", "~E0a1b2c3d4e.tmp", false},
                      PathCase{"OptionsLock", "ExportWZDorv.lck", false},
                      PathCase{"OptionsTemporaryNameTooShort", "~E0a1b2c3d4.tmp", true},
                      PathCase{"TemporaryNameOfAnotherFirstLetter", "~X0a1b2c3d4e.tmp", true},
                      PathCase{"OptionsTemporaryNameUpAndOut", "..\\~E0a1b2c3d4e.tmp", true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
