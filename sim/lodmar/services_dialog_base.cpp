// WDialogBase: the base part of the plug-in's report object. The base writes its own table
// pointer and a serial into the object's first 8 bytes; the plug-in then sets its own table.
#include <cstring>

#include "services.h"
#include "world.h"

// The inherited operations as LODMAR exports them (exports.cpp).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall on free functions is intended
#define LODMAR_ENTRY_dialogOperation(ordinal, result, params) extern "C" LODMAR_MEMBER_CALL result lodmar_##ordinal params;
#define LODMAR_ENTRY_service(ordinal, result, params)
#define LODMAR_ENTRY_variadic(ordinal, result, params)
#define LODMAR_ENTRY_member(ordinal, result, params)
#define LODMAR_ENTRY_eventDispatch(ordinal, result, params)
#define LODMAR_ENTRY_unused(ordinal, result, params)
#define LODMAR_ENTRY_callback(ordinal, result, params)
#define LODMAR_ENTRY(kind, ordinal, result, params, args) LODMAR_ENTRY_##kind(ordinal, result, params)
#include "entry_points.inc"
#undef LODMAR_ENTRY

namespace sim {

namespace {

// The base's own destructor and dialog handlers, which a derived class replaces: reached only
// through a table that did not.
LODMAR_MEMBER_CALL int32_t baseOwnOperation(void* self, int32_t, int32_t) {
    fault("the dialog base's own operation was called: the object's table does not replace it", "operation");
    (void)self;
    return 0;
}
#pragma GCC diagnostic pop

#define OP(ordinal) reinterpret_cast<const void*>(&lodmar_##ordinal)
// The base's own table, in the host's order: what the object holds between 20902 and the
// plug-in's own table. Entries 0 (destructor), 1 and 3 (the dialogs' event handlers) are the
// base's own; the others are the operations the host exports by ordinal.
const void* const own = reinterpret_cast<const void*>(&baseOwnOperation);
const void* const baseOperations[35] = {
    own,       own,       OP(20958), own,       OP(20960), OP(20961), OP(20962), OP(20963), OP(20964),
    OP(20965), OP(20966), OP(20957), OP(20948), OP(20949), OP(20950), OP(20951), OP(20952), OP(20953),
    OP(20954), OP(20955), OP(20956), OP(20947), OP(20938), OP(20939), OP(20940), OP(20941), OP(20942),
    OP(20943), OP(20944), OP(20945), OP(20946), OP(20937), OP(24002), OP(24003), OP(24004),
};
#undef OP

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
