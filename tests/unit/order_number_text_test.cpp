// The order number taken from a note: the text after "Nr zam.:", at most 40 characters, cut
// at the first ';', and never a byte past the note.
#include <gtest/gtest.h>

#include <string>

#include "export/order_number.h"
#include "unit_host.h"

namespace {

using unit::PluginInHost;

struct NoteCase {
    const char* name;
    std::string note;
    const char* orderNo;
};

class OrderNumberOfANote : public PluginInHost, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(OrderNumberOfANote, IsTheTextAfterTheMarker) {
    load();
    // The note as the host's record holds it: bytes of the next field follow it.
    const std::string record = GetParam().note + "NEXT-FIELD";
    report::OrderNumberText orderNo;
    exporting::orderNumberFromNote(std::string_view(record).substr(0, GetParam().note.size()), orderNo);
    EXPECT_STREQ(orderNo.c_str(), GetParam().orderNo);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, OrderNumberOfANote,
    ::testing::Values(NoteCase{"NoMarker", "Dostawa rano", ""},
                      NoteCase{"CutAtTheSemicolon", "Nr zam.:ZAM/55;pilne", "ZAM/55"},
                      NoteCase{"AfterOtherText", "pilne: Nr zam.:ZAM/7", "ZAM/7"},
                      NoteCase{"AtMost40Characters", "Nr zam.:" + std::string(45, 'N'), "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
                      // A note that fills its field has no terminator: the number ends with it.
                      NoteCase{"AtTheEndOfAFullField", std::string(92, 'x') + "Nr zam.:", ""},
                      NoteCase{"ShortAtTheEndOfAFullField", std::string(90, 'x') + "Nr zam.:AB", "AB"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
