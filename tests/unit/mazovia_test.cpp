// Texts written in Polish in the source are Mazovia bytes in the binary.
#include <gtest/gtest.h>

#include <string>

#include "host/mazovia.h"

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
