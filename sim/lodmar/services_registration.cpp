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

// 52082: remove the menu entry with this command.
void Service<52082>::call(int32_t command) {
    World& w = world();
    w.transcript.write({{"event", "menuRemove"}, {"command", command}, {"caption", nullptr}});
    std::erase(w.menuCommands, command);
}

// 52021: remove the event hook with this number.
void Service<52021>::call(int32_t number) {
    World& w = world();
    w.transcript.write({{"event", "eventHookRemove"}, {"number", number}});
    std::erase(w.eventHooks, number);
}

}  // namespace sim
