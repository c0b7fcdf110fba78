// Texts written in Polish in the source are Mazovia bytes in the binary; texts from Windows
// are shown in Mazovia.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "host/mazovia.h"
#include "unit_host.h"

using namespace host::literals;

namespace {

TEST(MazoviaText, PolishLettersBecomeTheirMazoviaBytes) {
    EXPECT_EQ(std::string("ąćĄĘęłĆŚŁśŹŻóÓńŃźż"_mz),
              "\x86\x8D\x8F\x90\x91\x92\x95\x98\x9C\x9E\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7");
}

TEST(MazoviaText, AsciiAndControlBytesStayAsTheyAre) {
    EXPECT_EQ(std::string("\x01tl18l33\x01TABELA\t%s\n"_mz), "\x01tl18l33\x01TABELA\t%s\n");
    EXPECT_EQ(std::string("Błąd"_mz), "B\x92\x86" "d");
}

}  // namespace

namespace {

std::string mazoviaOf(const std::string& windows1250) {
    std::string text = windows1250;
    for (char& c : text) c = host::mazoviaOfWindows1250(c);
    return text;
}

TEST(MazoviaFromWindows, PolishLettersAndAsciiAreShownAndOthersAsQuestionMarks) {
    EXPECT_EQ(mazoviaOf("Wtyczka_\xA3\xF3" "d\x9F.dll"), "Wtyczka_\x9C\xA2" "d\xA6.dll");  // Wtyczka_Łódź.dll
    EXPECT_EQ(mazoviaOf("\xB9\xE6\xA5\xCA\xEA\xB3\xC6\x8C\xA3\x9C\x8F\xAF\xF3\xD3\xF1\xD1\x9F\xBF"),
              std::string("ąćĄĘęłĆŚŁśŹŻóÓńŃźż"_mz));
    EXPECT_EQ(mazoviaOf("\xE1\x80\xED"), "???");  // á, the euro sign, í: not in Mazovia
    EXPECT_EQ(mazoviaOf("\x01\t~"), "\x01\t~");
}

// Each character the table gives comes back through the host's own conversion from Mazovia
// (52158): the two tables agree.
using unit::PluginInHost;

TEST_F(PluginInHost, EveryCharacterShownFromWindowsComesBackThroughTheHostsConversion) {
    load();
    int shown = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char mazovia = host::mazoviaOfWindows1250(static_cast<char>(b));
        if (mazovia == '?') continue;
        ++shown;
        char source[2] = {mazovia, '\0'}, back[2] = {};
        host::convertCodePage(back, source, 1, 3);
        EXPECT_EQ(static_cast<unsigned char>(back[0]), b) << std::hex << b;
    }
    EXPECT_EQ(shown, 41);  // the 18 Polish letters and 23 characters of code page 437
}

}  // namespace
