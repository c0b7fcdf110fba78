#pragma once
// Amounts in the export files: ten-thousandths of the currency unit, written in whole
// hundredths rounded half away from zero, two decimals, '.' as the point, never "-0.00".
#include <string>

namespace exporting {

std::string moneyText(double tenThousandths);

}  // namespace exporting
