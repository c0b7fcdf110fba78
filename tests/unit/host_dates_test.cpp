// The simulated host's date services, as the report dialog relies on them.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"
#include "unit_host.h"

namespace {

using unit::PluginInHost;

// Each shift is done in one text buffer, and splitting and composing are then tried on a date that
// exists and on one that does not.
TEST_F(PluginInHost, DateServicesFollowTheCalendar) {
    load();
    struct Shift {
        const char* from;
        int days;
        const char* to;
    };
    // 33 days from 16.01.01 use up January's 31 and leave 2, giving 16.02.03. February ends on the
    // 29th in 2016 and on the 28th in 2015. A text that is no date stays unchanged.
    for (const Shift& s : {Shift{"16.01.01", 33, "16.02.03"}, Shift{"16.02.01", -1, "16.01.31"},
                           Shift{"16.03.01", -1, "16.02.29"}, Shift{"15.03.01", -1, "15.02.28"},
                           Shift{"16.12.01", 33, "17.01.03"}, Shift{"nie data", 5, "nie data"}}) {
        char text[16];
        std::strcpy(text, s.from);
        // Source and destination are the same buffer, so the shift must work in place.
        host::shiftDate(text, text, s.days);
        EXPECT_STREQ(text, s.to) << s.from << " + " << s.days;
    }
    int32_t y = -1, m = -1, d = -1;
    EXPECT_EQ(host::splitDate("16.02.29", &y, &m, &d, 0), 0);
    EXPECT_EQ(y, 2016);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_NE(host::splitDate("15.02.29", &y, &m, &d, 0), 0);
    // The refused date clears the 2016 left by the split before it.
    EXPECT_EQ(y, 0);
    char composed[16] = "x";
    host::composeDate(composed, 2016, 2, 29, 0);
    EXPECT_STREQ(composed, "16.02.29");
    host::composeDate(composed, 15, 2, 29, 0);
    EXPECT_STREQ(composed, "");
}

}  // namespace
