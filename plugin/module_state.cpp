/*
 * Holds the module's state and fills it at attach: own file name first, then the base name cut
 * from it, then the host module and its callback.
 */
#include "module_state.h"

#include <cstring>

#include "windows_services.h"

namespace plugin {

ModuleState moduleState;
FeatureRecord featureRecord = {0xFFFFFFFFu, "LODMAR"};

const char* baseNameOf(const char* path) {
    const char* rest = std::strrchr(path, '\\');
    // C:\dir/sub/x.dll leaves dir/sub/x.dll here, and x.dll after the slash step.
    rest = rest ? rest + 1 : path;
    const char* slash = std::strrchr(rest, '/');
    return slash ? slash + 1 : rest;
}

void onProcessAttach(void* ownModule) {
    ModuleState& m = moduleState;
    m.ownModule = ownModule;
    platform::moduleFileName(ownModule, m.modulePath.data(), m.modulePath.bufferSize());
    m.moduleBaseName = baseNameOf(m.modulePath.c_str());
    if (m.hostModule) return;

    m.hostModule = platform::findModule(featureRecord.hostModuleName);
    if (m.hostModule)
        m.hostCallback = reinterpret_cast<host::HostCallback>(
            platform::findExport(m.hostModule, hostCallbackOrdinal));
}

}  // namespace plugin
