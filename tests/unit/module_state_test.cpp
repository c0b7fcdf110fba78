// The attach work: the module's file name and base name.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "host/module_state.h"
#include "host/windows_services.h"
#include "plugin/attach.h"

namespace {

// A path goes through two cuts, first after its last backslash, then after the last slash in what
// remains. "C:\prog\dir/sub/ExportWZDorv.dll" becomes "dir/sub/ExportWZDorv.dll" and then
// "ExportWZDorv.dll". With no separator the whole path is the base name; a path ending in one
// gives an empty text.
struct BaseNameCase {
    const char* name;
    const char* path;
    const char* baseName;
    friend void PrintTo(const BaseNameCase& c, std::ostream* os) { *os << c.name; }
};

class BaseName : public ::testing::TestWithParam<BaseNameCase> {};

TEST_P(BaseName, IsWhatFollowsTheLastBackslashThenTheLastSlash) {
    EXPECT_STREQ(plugin::baseNameOf(GetParam().path), GetParam().baseName);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BaseName,
    ::testing::Values(
        BaseNameCase{"Backslashes", "C:\\LODMAR\\ExportWZDorv.dll", "ExportWZDorv.dll"},
        BaseNameCase{"NoSeparator", "ExportWZDorv.dll", "ExportWZDorv.dll"},
        BaseNameCase{"SlashAfterLastBackslash", "C:\\prog\\dir/sub/ExportWZDorv.dll", "ExportWZDorv.dll"},
        BaseNameCase{"SlashBeforeLastBackslash", "C:/prog/a\\b/ExportWZDorv.dll", "ExportWZDorv.dll"},
        BaseNameCase{"EndsInBackslash", "C:\\prog\\", ""},
        BaseNameCase{"Empty", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ModuleFileName, IsTerminatedWhenTheSystemCutsIt) {
    char buffer[8];
    // Filling with 'x' leaves no zero byte behind, so a length of 7 proves that the terminator was
    // written into the last of the 8 bytes.
    std::memset(buffer, 'x', sizeof buffer);
    host::platform::moduleFileName(GetModuleHandleA(nullptr), buffer, sizeof buffer);
    EXPECT_EQ(std::strlen(buffer), sizeof buffer - 1);
}

TEST(Attach, KeepsTheWholeFileNameAndItsBaseName) {
    host::resetModuleState();
    plugin::onProcessAttach(GetModuleHandleA(nullptr));
    char expected[MAX_PATH];
    GetModuleFileNameA(nullptr, expected, sizeof expected);
    EXPECT_STREQ(host::moduleState.modulePath.c_str(), expected);
    // This ties the test to the executable's file name: renaming the test program breaks it.
    EXPECT_STREQ(host::moduleState.moduleBaseName, "unit_tests.exe");
    // The module state is global, so the path stored here must not reach the next test.
    host::resetModuleState();
}

}  // namespace
