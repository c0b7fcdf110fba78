// The host's file service as the simulated host gives it: the C runtime's answers (52541 the
// characters, 52308 the items, 52305 0), and the faults a scenario injects into it.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "host/host_file.h"
#include "host/windows_services.h"
#include "unit_host.h"

namespace {

using unit::PluginInHost;

// One row drives one open, two writes and a close on a single stream, with the faults spliced into
// the scenario as JSON. The three answers show what the caller is told and onDisk shows what the
// file really holds; the two can disagree, since a write may answer in full and still be lost at
// the close.
struct FileFault {
    const char* name;
    const char* faults;     // the scenario's "faults"
    const char* file;       // written under EXPORT
    int32_t textAnswer;     // 52541 with "ab\n"
    int32_t itemsAnswer;    // 52308 with 3 items of 1 byte
    int32_t closeAnswer;    // 52305
    const char* onDisk;
    friend void PrintTo(const FileFault& c, std::ostream* os) { *os << c.name; }
};

class SimulatedFileService : public PluginInHost, public ::testing::WithParamInterface<FileFault> {};

TEST_P(SimulatedFileService, AnswersAsTheCRuntimeAndInjectsItsFaults) {
    const FileFault& f = GetParam();
    load(std::string(R"({"files": {"EXPORT/old.csv": {"hex": "4f4c44"}}, "faults": )") + f.faults + "}");
    const std::string name = std::string(host::dataDirectory()) + "EXPORT\\" + f.file;
    // Text mode turns "\n" into CR LF on disk, so "ab\n" answers 3 characters but leaves 4 bytes.
    void* stream = host::openHostFile(name.c_str(), "wt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(host::writeFormatted(stream, "%s", "ab\n"), f.textAnswer);
    EXPECT_EQ(host::writeBlocks("xyz", 1, 3, stream), f.itemsAnswer);
    EXPECT_EQ(host::closeStream(stream), f.closeAnswer);
    EXPECT_EQ(dataFile("EXPORT\\" + std::string(f.file)), f.onDisk);
    // A close that answers -1 still releases the stream, so the count is 0 in the failing rows
    // too.
    EXPECT_EQ(live("openFiles"), 0);
}

// Writes are counted from 1: the formatted text is write 1, the block write 2. A failed write
// leaves the other one intact, as "xyz" alone shows. A failed close drops only the last write.
// Names in closeFail match whatever their case, and also reach a temporary name: "t.csv" covers
// "~t7.tmp" but not the longer "~t77.tmp", and "u.csv" does not cover "~t7.tmp".
INSTANTIATE_TEST_SUITE_P(
    Faults, SimulatedFileService,
    ::testing::Values(
        FileFault{"None", "{}", "t.csv", 3, 3, 0, "ab\r\nxyz"},
        FileFault{"SecondWriteFindsTheDiskFull", R"({"writeFailAt": [2]})", "t.csv", 3, 0, 0, "ab\r\n"},
        FileFault{"FirstWriteFindsTheDiskFull", R"({"writeFailAt": [1]})", "t.csv", -1, 3, 0, "xyz"},
        FileFault{"CloseLosesTheLastWrite", R"({"closeFail": ["T.CSV"]})", "t.csv", 3, 3, -1, "ab\r\n"},
        FileFault{"CloseOfTheTemporaryName", R"({"closeFail": ["t.csv"]})", "~t7.tmp", 3, 3, -1, "ab\r\n"},
        FileFault{"CloseOfALongerTemporaryName", R"({"closeFail": ["R1605.csv"]})", "~rk7q.tmp", 3, 3, -1, "ab\r\n"},
        FileFault{"CloseOfAnotherFilesTemporaryName", R"({"closeFail": ["u.csv"]})", "~t7.tmp", 3, 3, 0, "ab\r\nxyz"},
        FileFault{"CloseOfATemporaryNameOfOtherLength", R"({"closeFail": ["t.csv"]})", "~t77.tmp", 3, 3, 0, "ab\r\nxyz"},
        FileFault{"CloseOfAnotherFile", R"({"closeFail": ["u.csv"]})", "t.csv", 3, 3, 0, "ab\r\nxyz"}),
    [](const auto& row) { return std::string(row.param.name); });

// A file another program holds open as the C runtime's fopen opens it shares reading and
// writing but not deleting: it can be read and written, but neither replaced nor deleted.
TEST_F(PluginInHost, FileHeldOpenAsFopenOpensCanBeReadAndWrittenButNeitherReplacedNorDeleted) {
    load(R"({"files": {"EXPORT/old.csv": {"hex": "4f4c44"}, "EXPORT/held.csv": {"hex": "4f4c44"}},
             "faults": {"lockedFiles": ["EXPORT/old.csv", "EXPORT/held.csv"]}})");
    const std::string directory = std::string(host::dataDirectory()) + "EXPORT\\";
    const std::string locked = directory + "old.csv";
    void* other = host::openHostFile((directory + "new.tmp").c_str(), "wt");
    ASSERT_NE(other, nullptr);
    host::closeStream(other);
    EXPECT_FALSE(host::platform::replaceFile((directory + "new.tmp").c_str(), locked.c_str()));
    host::platform::removeFile(locked.c_str());
    EXPECT_EQ(dataFile("EXPORT\\old.csv"), "OLD");  // and still readable
    void* reading = host::openHostFile(locked.c_str(), "rb");
    EXPECT_NE(reading, nullptr);
    if (reading) host::closeStream(reading);
    void* writing = host::openHostFile((directory + "held.csv").c_str(), "wt");
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(host::writeFormatted(writing, "%s", "NEW"), 3);
    host::closeStream(writing);
    EXPECT_EQ(dataFile("EXPORT\\held.csv"), "NEW");
}

}  // namespace
