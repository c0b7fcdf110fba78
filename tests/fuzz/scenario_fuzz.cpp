// libFuzzer harness of the simulated host's scenario reader (sim/lodmar/scenario.cpp, the
// reader hostsim uses), built natively with AddressSanitizer and UndefinedBehaviorSanitizer
// by tools/fuzz. Any input is either a scenario or refused with ScenarioError; anything else
// (another exception, a crash, a sanitizer's finding, a run out of memory) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lodmar/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        sim::parseScenario(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const sim::ScenarioError& e) {
        if (e.message.empty() || e.message.find('\n') != std::string::npos) __builtin_trap();  // one line, always
    }
    return 0;
}
