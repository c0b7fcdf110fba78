#pragma once
// UTF-8 expectations turned into the bytes a Polish Windows writes, by the system's own
// conversion (independent of the simulator's tables).
#include <string>

namespace testing_support {

std::string windows1250(const std::string& utf8);

}  // namespace testing_support
