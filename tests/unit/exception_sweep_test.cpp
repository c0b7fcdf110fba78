// A host service raising an exception at the k-th host call of an entry point, for every k:
// nothing leaves the entry point, it answers its failure value, and every object it made is
// released. Every bound service is wrapped by a function of this test's own module (an
// exception cannot pass from LODMAR into the plug-in).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "export/menu_entry.h"
#include "hooks/order_number_hook.h"
#include "hooks/wz_marking_hook.h"
#include "host/host.h"
#include "host/module_state.h"
#include "plugin/exports.h"
#include "unit_host.h"
#include "support/context.h"

namespace {

int callCount = 0;
int throwAt = 0;  // the call that throws; 0: none
uint16_t thrownBy = 0;
void* originals[host::slotCount];

// The service fails without doing its work.
void tick(uint16_t ordinal) {
    if (++callCount != throwAt) return;
    thrownBy = ordinal;
    throw std::runtime_error("host service failed");
}

// What a release service gives back: when it is the one that failed, the host may still have
// it (the plug-in has no other way to give it back).
const char* releasedBy(uint16_t ordinal) {
    switch (ordinal) {
    case 20903: return "dialogBases";
    case 21287: return "memoryBlocks";
    case 22563: return "fileHolders";
    case 52305: return "openFiles";
    case 22562: return "openFiles";  // the holder that would have owned the opened file
    case 50538: return "browseBlocks";
    case 20973: return "eventBinders";
    default: return "";
    }
}

#define SLOT_OF(name) originals[static_cast<std::size_t>(host::Slot::name)]
#define SWEEP_free(ordinal, name, result, params, args)                                 \
    result HOST_SERVICE_CALL sweep_##name params {                                     \
        tick(ordinal);                                                                        \
        return reinterpret_cast<result(HOST_SERVICE_CALL*) params>(SLOT_OF(name)) args; \
    }
#define SWEEP_member(ordinal, name, result, params, args)                               \
    result HOST_MEMBER_CALL sweep_##name params {                                      \
        tick(ordinal);                                                                        \
        return reinterpret_cast<result(HOST_MEMBER_CALL*) params>(SLOT_OF(name)) args;  \
    }
// The plug-in passes exactly one argument after a variadic service's fixed ones.
#define SWEEP_variadic(ordinal, name, result, params, args)                             \
    result HOST_SERVICE_CALL sweep_##name(HOST_UNPAREN params, uint32_t extra) {       \
        tick(ordinal);                                                                        \
        using Fn = result(HOST_SERVICE_CALL*)(HOST_UNPAREN params, ...);               \
        return reinterpret_cast<Fn>(SLOT_OF(name))(HOST_UNPAREN args, extra);          \
    }
#define SWEEP_inherited(ordinal, name, result, params, args)
#define SWEEP_address(ordinal, name, result, params, args)
#define SWEEP_unused(ordinal, name, result, params, args)

using namespace host;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall wrappers of the host's members
#define HOST_FN(kind, ordinal, name, result, params, args, ...) SWEEP_##kind(ordinal, name, result, params, args)
#include "host/host_functions.inc"
#pragma GCC diagnostic pop

void installSweep(int at) {
    callCount = 0;
    throwAt = at;
    thrownBy = 0;
#define INSTALL_free(name) SLOT_OF(name) = host::address(host::Slot::name), \
    host::moduleState.slots[static_cast<std::size_t>(host::Slot::name)] = reinterpret_cast<void*>(&sweep_##name);
#define INSTALL_member(name) INSTALL_free(name)
#define INSTALL_variadic(name) INSTALL_free(name)
#define INSTALL_inherited(name)
#define INSTALL_address(name)
#define INSTALL_unused(name)
#define HOST_FN(kind, ordinal, name, result, params, args, ...) INSTALL_##kind(name)
#include "host/host_functions.inc"
}

int32_t PLUGIN_ENTRY_CALL hostCallback(int32_t, int32_t) { return 0; }

struct Entry {
    friend void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }
    const char* name;
    std::vector<std::string> keys;
    std::function<int32_t()> call;
    int32_t failure;  // what the entry answers when a host service throws
    host::Lifecycle state;  // where the host has taken the plug-in when it calls the entry
};

class ExceptionSweep : public unit::PluginInHost, public ::testing::WithParamInterface<Entry> {
protected:
    void prepare() {
        load(testing_support::readFixture("faults/full_run.json"));
        keys(GetParam().keys);
        // The hooks hand calls on to what was there before them.
        host::moduleState.savedRecordHook = host::openTable(45)->recordHook;
        host::moduleState.lifecycle = GetParam().state;
    }
};

TEST_P(ExceptionSweep, NothingLeavesTheEntryAndEverythingIsReleased) {
    prepare();
    installSweep(0);
    const int32_t clean = GetParam().call();
    const int calls = callCount;
    ASSERT_GT(calls, 0);
    for (int k = 1; k <= calls; ++k) {
        CONTEXT("throwing at host call " + std::to_string(k) + " of " + std::to_string(calls));
        prepare();
        installSweep(k);
        int32_t answer = 0;
        EXPECT_NO_THROW(answer = GetParam().call());
        // The failure value when the throw left the entry; an entry whose failure value is its
        // clean answer answers it whatever happened.
        if (GetParam().failure == clean) {
            EXPECT_EQ(answer, clean);
        } else if (callCount >= k) {
            EXPECT_EQ(answer, GetParam().failure);
        }
        throwAt = 0;
        for (const char* what : {"dialogBases", "memoryBlocks", "fileHolders", "openFiles", "browseBlocks", "eventBinders"})
            EXPECT_LE(live(what), std::string(what) == releasedBy(thrownBy) ? 1 : 0) << what << ", thrown by " << thrownBy;
        // No temporary export file is left, unless the host kept it open.
        if (std::string(releasedBy(thrownBy)) != "openFiles") {
            for (const auto& e : std::filesystem::recursive_directory_iterator(testing_support::hostOnlyOutDir() + "\\data")) {
                EXPECT_NE(e.path().extension(), ".tmp") << e.path() << ", thrown by " << thrownBy;
            }
        }
        // The state bit is restored, unless restoring it was the call that failed.
        if (thrownBy != 32408) {
            EXPECT_EQ(host::stateWord(), 0);
        }
    }
}

unsigned char record[64];
using host::Lifecycle;

INSTANTIATE_TEST_SUITE_P(
    Entries, ExceptionSweep,
    ::testing::Values(
        Entry{"Registration", {}, [] { return registerPluginExport(hostCallback, record); }, -1, Lifecycle::loaded},
        Entry{"Initialisation", {"notice:1"}, [] { return initialisePluginExport(0); }, -1, Lifecycle::registered},
        Entry{"Diagnostics", {}, [] { return initialisePluginExport(1); }, -1, Lifecycle::refused},
        Entry{"ReportCommand", {"F11", "F12", "type:0x4101:1", "F12"}, [] { return exporting::runReportCommand(); }, 0,
              Lifecycle::initialised},
        Entry{"OrderNumberHook", {"type:#1:ZAM/1", "F12"},
              [] { return hooks::OrderNumberHook(2001, 806, 0, 0, 0, 0, 0, 0, 0, 0, 0); }, 5, Lifecycle::initialised},
        Entry{"WzMarkingStart", {}, [] { return int32_t{hooks::WzMarkingHook(0, -2)}; }, 0, Lifecycle::initialised},
        Entry{"Unregistration", {}, [] { return registerPluginExport(nullptr, nullptr); }, -1, Lifecycle::initialised}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
