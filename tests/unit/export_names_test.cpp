// The names of the export's folders and files: one safe component, the name shown, the period's name.
#include <gtest/gtest.h>

#include "export/export_path.h"

namespace {



struct ComponentCase {
    const char* name;
    const char* safe;
};

class SafeComponent : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(SafeComponent, StaysOneComponentInsideItsDirectory) {
    EXPECT_EQ(exporting::safeComponent(GetParam().name), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeComponent,
    ::testing::Values(ComponentCase{"MAGAZYN 1", "MAGAZYN 1"}, ComponentCase{"..\\..\\Windows", ".._.._Windows"},
                      ComponentCase{"..", "__"}, ComponentCase{".", "_"}, ComponentCase{"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                      ComponentCase{"CON", "_CON"}, ComponentCase{"con.txt", "_con.txt"}, ComponentCase{"COM1", "_COM1"},
                      ComponentCase{"COM0", "COM0"}, ComponentCase{"LPT9.x", "_LPT9.x"}, ComponentCase{"CONSOLE", "CONSOLE"},
                      ComponentCase{"", "_"}, ComponentCase{"name. ", "name__"}, ComponentCase{"\x01tab\t", "_tab_"},
                      ComponentCase{"C:", "C_"}));

// A device name is one whatever spaces or extension follow it, in any case; a name that only
// begins like one stays as it is.
INSTANTIATE_TEST_SUITE_P(
    DeviceNames, SafeComponent,
    ::testing::Values(ComponentCase{"CON .x", "_CON .x"}, ComponentCase{"NUL .a.b", "_NUL .a.b"},
                      ComponentCase{"Nul.a.b", "_Nul.a.b"}, ComponentCase{"con  ", "_con__"},
                      ComponentCase{"CON.", "_CON_"}, ComponentCase{"CONIN$", "_CONIN$"},
                      ComponentCase{"conout$.txt", "_conout$.txt"}, ComponentCase{"CONOUT$ ", "_CONOUT$_"},
                      ComponentCase{"lpt1 .log", "_lpt1 .log"}, ComponentCase{"Aux", "_Aux"},
                      ComponentCase{"CON x", "CON x"}, ComponentCase{"CONIN", "CONIN"},
                      ComponentCase{"CONOUT$$", "CONOUT$$"}, ComponentCase{"xCON", "xCON"},
                      ComponentCase{"COM10.x", "COM10.x"}, ComponentCase{"LPT0 ", "LPT0_"},
                      ComponentCase{" CON", " CON"}));

struct ShownCase {
    const char* name;
    const char* mazovia;
    const char* converted;  // as the host converted it for the file system
    const char* shown;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownComponent : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownComponent, ReadsAsTheNameOnDisk) {
    EXPECT_EQ(exporting::shownComponent(GetParam().mazovia, GetParam().converted), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownComponent,
    ::testing::Values(ShownCase{"PolishLettersStay", "G\x9C\xA3WNY", "G\xA3\xD3WNY", "G\x9C\xA3WNY"},
                      ShownCase{"LetterWindowsLacks", "MAG \xAB", "MAG ?", "MAG _"},
                      ShownCase{"LackedLetterAtTheEnd", "\xAB.", "?.", "__"},
                      ShownCase{"DeviceName", "CON", "CON", "_CON"},
                      ShownCase{"Separators", "a\\b", "a\\b", "a_b"}),
    [](const auto& row) { return std::string(row.param.name); });

// A period text cut short (an options record of another program) names the files with what
// it has, read no further than its terminator.
TEST(PeriodName, OfAShortPeriodTextReadsNoFurtherThanItsTerminator) {
    EXPECT_EQ(exporting::periodName(""), "");
    EXPECT_EQ(exporting::periodName("1"), "1");
    EXPECT_EQ(exporting::periodName("16."), "16");
    const char unterminated[5] = {'1', '6', '.', '0', '5'};  // the first five bytes only
    EXPECT_EQ(exporting::periodName(unterminated), "1605");
}

}  // namespace
