// Services the plug-in's registration, diagnostics and unregistration use.
#include <algorithm>
#include <cstring>

#include "services.h"
#include "world.h"

namespace sim {

// 30018: check the plug-in module; a nonzero answer may come with the host's explanation.
int32_t Service<30018>::call(void*, char* explanation, int32_t size) {
    const ModuleCheck& check = world().scenario.host.moduleCheck;
    if (check.result != 0 && explanation && size > 0) {
        const std::size_t n = std::min<std::size_t>(check.text.size(), size - 1);
        std::memcpy(explanation, check.text.data(), n);
        explanation[n] = '\0';
    }
    return check.result;
}

// 51594: the host's interface version.
int32_t Service<51594>::call() { return world().scenario.host.interfaceVersion; }

}  // namespace sim
