/*
 * Records the module's own handle, path and base name in the shared module state, then finds the
 * host module and its callback by ordinal.
 */
#include "attach.h"

#include <cstring>

#include "host/module_state.h"
#include "host/windows_services.h"

namespace plugin {

FeatureRecord featureRecord = {0xFFFFFFFFu, "LODMAR"};

// The result points into `path`, not to a copy; "C:\a/b.dll" gives "a/b.dll", then "b.dll".
const char* baseNameOf(const char* path) {
    const char* rest = std::strrchr(path, '\\');
    rest = rest ? rest + 1 : path;
    const char* slash = std::strrchr(rest, '/');
    return slash ? slash + 1 : rest;
}

void onProcessAttach(void* ownModule) {
    host::ModuleState& m = host::moduleState;
    m.ownModule = ownModule;
    m.missingHostFeatures = &featureRecord.missingHostFeatures;
    host::platform::moduleFileName(ownModule, m.modulePath.data(), m.modulePath.bufferSize());
    m.moduleBaseName = baseNameOf(m.modulePath.c_str());
    // A host module already set is kept, and its callback with it.
    if (m.hostModule) return;

    m.hostModule = host::platform::findModule(featureRecord.hostModuleName);
    if (m.hostModule)
        m.hostCallback = reinterpret_cast<host::HostCallback>(
            host::platform::findExport(m.hostModule, hostCallbackOrdinal));
}

}  // namespace plugin
