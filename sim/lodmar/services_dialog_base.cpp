// WDialogBase: the base part of the plug-in's report object. The base writes its own table
// pointer and a serial into the object's first 8 bytes; the plug-in then sets its own table.
#include <cstring>

#include "services.h"
#include "world.h"

namespace sim {

namespace {

// The base's own table: what the object holds between 20902 and the plug-in's own table.
const void* baseOperations[35] = {};


}  // namespace

// 20902: construct the base part on the object (thiscall).
void Service<20902>::call(void* self) {
    DialogService& ds = dialogs();
    const uint32_t serial = ds.nextSerial++;
    const void* table = baseOperations;
    std::memcpy(self, &table, sizeof table);
    std::memcpy(static_cast<char*>(self) + 4, &serial, sizeof serial);
    ds.bases[self] = serial;
}

// 20903: destroy the base part; only an object the base built.
void Service<20903>::call(void* self) {
    DialogService& ds = dialogs();
    auto it = ds.bases.find(self);
    uint32_t serial = 0;
    std::memcpy(&serial, static_cast<char*>(self) + 4, sizeof serial);
    if (it == ds.bases.end() || it->second != serial) {
        fault("20903 given an object that 20902 did not build", "destroy");
        return;
    }
    ds.bases.erase(it);
}

// The inherited operations record the object and the arguments; the answer is the ordinal.
int32_t inheritedOperation(uint16_t ordinal, void* self, int32_t a, int32_t b) {
    world().transcript.write({{"event", "baseOperation"},
                              {"ordinal", ordinal},
                              {"object", reinterpret_cast<uintptr_t>(self)},
                              {"args", {a, b}}});
    return ordinal;
}

}  // namespace sim
