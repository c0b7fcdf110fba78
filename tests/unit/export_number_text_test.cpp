// The files' number columns: money and quantities as text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/money.h"
#include "export/quantity.h"

namespace {



struct MoneyCase {
    // Ties are exact in this unit: 26750 lies exactly halfway between 2.67 and 2.68, while 2.675
    // as a double falls just below the half and would round down.
    double tenThousandths;
    const char* text;
};

class Money : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(Money, IsRoundedToHundredthsHalvesAwayFromZero) {
    EXPECT_EQ(exporting::moneyText(GetParam().tenThousandths), GetParam().text);
}

// The ties 1250 and -1250 both move outward, to 0.13 and -0.13. A minus sign stays only if a cent
// is left: -49 rounds to nothing and reads 0.00, -50 becomes -0.01. NaN and infinity come out as
// words.
INSTANTIATE_TEST_SUITE_P(
    Amounts, Money,
    ::testing::Values(MoneyCase{26750, "2.68"}, MoneyCase{10050, "1.01"}, MoneyCase{1250, "0.13"},
                      MoneyCase{-1250, "-0.13"}, MoneyCase{125000, "12.50"}, MoneyCase{0, "0.00"},
                      MoneyCase{-0.0, "0.00"}, MoneyCase{-49, "0.00"}, MoneyCase{-50, "-0.01"},
                      MoneyCase{12345678901234.0, "1234567890.12"}, MoneyCase{1e-300, "0.00"},
                      // Exact to the cent up to 2^63 ten-thousandths.
                      MoneyCase{4611686018427387904.0, "461168601842738.79"},
                      MoneyCase{-4611686018427387904.0, "-461168601842738.79"},
                      MoneyCase{9223372036854774784.0, "922337203685477.48"},
                      MoneyCase{9007199254741050.0, "900719925474.11"},
                      MoneyCase{-9007199254741050.0, "-900719925474.11"},
                      MoneyCase{900000000000000128.0, "90000000000000.01"},
                      MoneyCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
                      MoneyCase{-std::numeric_limits<double>::infinity(), "-inf"}));

struct QuantityCase {
    int64_t thousandths;
    const char* text;
    // GoogleTest prints the parameter through this; without it a failure would list the struct's
    // raw bytes.
    friend void PrintTo(const QuantityCase& c, std::ostream* os) { *os << c.thousandths << " as " << c.text; }
};

class Quantity : public ::testing::TestWithParam<QuantityCase> {};

TEST_P(Quantity, IsWholeOrHasTheDecimalsItNeeds) {
    EXPECT_EQ(exporting::quantityText(GetParam().thousandths), GetParam().text);
}

// Trailing zeros go, so 2500 reads 2.5, but 1010 keeps its inner zero as 1.01. The sign must
// survive a whole part of zero, as in -1, and the smallest int64_t must work although its negation
// does not fit the type.
INSTANTIATE_TEST_SUITE_P(
    Thousandths, Quantity,
    ::testing::Values(QuantityCase{12000, "12"}, QuantityCase{0, "0"}, QuantityCase{-3000, "-3"},
                      QuantityCase{2500, "2.5"}, QuantityCase{125, "0.125"}, QuantityCase{-1750, "-1.75"},
                      QuantityCase{1010, "1.01"}, QuantityCase{999, "0.999"}, QuantityCase{-1, "-0.001"},
                      QuantityCase{2147483647, "2147483.647"}, QuantityCase{-2147483647 - 1, "-2147483.648"},
                      QuantityCase{6000000000500, "6000000000.5"},
                      QuantityCase{std::numeric_limits<int64_t>::min(), "-9223372036854775.808"}));

}  // namespace
