// libFuzzer harness of the trace reader (sim/replay/trace_reader.h, the reader the replaying
// host uses), built natively with AddressSanitizer and UndefinedBehaviorSanitizer by
// tools/fuzz. The input is a trace's lines; each either reads into an event of the whole form
// or is refused with one line saying why; anything else (an exception through the reader, a
// crash, a sanitizer's finding) is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/trace_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    replay::TraceReader reader;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        nlohmann::json event;
        const std::string fault = reader.read(text.substr(at, end - at), event);
        if (!fault.empty()) {
            if (fault.find('\n') != std::string::npos) __builtin_trap();  // one line, always
            break;  // the replay ends at the first line refused
        }
        at = end + 1;
    }
    return 0;
}
