// Binding the host's entry points by ordinal.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "host/binding.h"
#include "host/host.h"
#include "host/windows_services.h"
#include "support/event_sequence.h"
#include "unit_host.h"

// This test program exports a function under a host ordinal, as any module of the process
// might: a look-up in "no module" must never find it.
extern "C" __attribute__((used)) int foreignEntryPoint() { return 42; }

namespace {

using unit::PluginInHost;

// The look-up is first shown to succeed with a null module; only then does the miss below prove
// that resolveHostFunction stops before asking the system.
TEST(Binding, NullHostModuleMissesWithoutAskingTheSystem) {
    unit::resetPluginState();
    // The system's look-up with no module searches this program's own exports.
    ASSERT_NE(host::platform::findExport(nullptr, 30018), nullptr);

    // A non-null start value shows that a miss writes null into the slot instead of leaving it as
    // it was.
    void* slot = reinterpret_cast<void*>(1);
    EXPECT_EQ(host::resolveHostFunction(nullptr, 30018, &slot), nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(host::moduleState.bindingMisses.missingCount, 1);
    EXPECT_EQ(host::moduleState.bindingMisses.missingOrdinals[0], 30018);
}

TEST(Binding, WithoutHostEveryEntryPointMisses) {
    unit::resetPluginState();
    host::bindHostFunctions(nullptr);
    EXPECT_EQ(host::moduleState.bindingMisses.missingCount, 106);
    // The count runs on past the eight ordinals that are kept, so only the first eight of the 106
    // misses can be compared by number.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(host::moduleState.bindingMisses.missingOrdinals[i], host::bindingOrder[i]) << "miss " << i;
    for (void* slot : host::moduleState.slots) EXPECT_EQ(slot, nullptr);
    // moduleState is shared by the whole test program; without this reset the 106 misses would
    // stay in it after the test.
    unit::resetPluginState();
}

TEST_F(PluginInHost, EverySlotHoldsTheHostsEntryPointOfItsOrdinal) {
    load();
    EXPECT_EQ(host::moduleState.bindingMisses.missingCount, 0);
    for (std::size_t i = 0; i < host::slotCount; ++i) {
        // The expected address comes straight from the system, and slot i belongs to
        // bindingOrder[i]. A null here has to stop the test, because a null slot would otherwise
        // compare equal to it.
        void* expected = reinterpret_cast<void*>(GetProcAddress(
            static_cast<HMODULE>(lodmar_), MAKEINTRESOURCEA(host::bindingOrder[i])));
        ASSERT_NE(expected, nullptr) << "ordinal " << host::bindingOrder[i];
        EXPECT_EQ(host::moduleState.slots[i], expected) << "ordinal " << host::bindingOrder[i];
    }
}

// One host with some entry points hidden. The count may exceed the length of firstEight, which
// holds at most eight ordinals.
struct MissCase {
    const char* name;
    std::vector<int> hidden;
    int count;
    std::vector<uint16_t> firstEight;  // in binding order
    friend void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }
};

class BindingMisses : public PluginInHost, public ::testing::WithParamInterface<MissCase> {};

TEST_P(BindingMisses, AreCountedAndTheFirstEightKeptInBindingOrder) {
    const MissCase& c = GetParam();
    testing_support::Json scenario;
    // The hidden ordinals have to be in the scenario before load, which is where the slots get
    // bound.
    scenario["host"]["missingOrdinals"] = c.hidden;
    load(scenario.dump());
    EXPECT_EQ(host::moduleState.bindingMisses.missingCount, c.count);
    for (std::size_t i = 0; i < c.firstEight.size(); ++i)
        EXPECT_EQ(host::moduleState.bindingMisses.missingOrdinals[i], c.firstEight[i]) << "miss " << i;
    // Every miss leaves its own slot null, also those beyond the eight that are recorded, so the
    // null slots must add up to the full count.
    int nullSlots = 0;
    for (void* slot : host::moduleState.slots) nullSlots += slot == nullptr;
    EXPECT_EQ(nullSlots, c.count);
}

// The hidden ordinals are given out of binding order on purpose. "Ten" lists them in reverse:
// 52224 comes last there but first in the record, and 52015 and 52466, the ninth and tenth misses,
// are counted but not kept.
INSTANTIATE_TEST_SUITE_P(
    Hosts, BindingMisses,
    ::testing::Values(
        MissCase{"Three", {52256, 30018, 51594}, 3, {30018, 51594, 52256}},
        MissCase{"Ten",
                 {52466, 52015, 41399, 38511, 52029, 52541, 52352, 52033, 30620, 52224},
                 10,
                 {52224, 30620, 52033, 52352, 52541, 52029, 38511, 41399}},
        MissCase{"HostCallbackIsNotABinding", {30006}, 0, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// Entry points that no part of the plug-in calls are bound all the same; the simulated host
// records a call of one.
TEST_F(PluginInHost, UnusedEntryPointsAreBoundAndRecordTheirCalls) {
    load();
    for (host::Slot slot : {host::Slot::unused40008, host::Slot::unused52466}) {
        ASSERT_TRUE(host::isBound(slot));
        reinterpret_cast<void(HOST_SERVICE_CALL*)()>(host::address(slot))();
    }
    EXPECT_TRUE(testing_support::sequenceIs(
        transcript(),
        {{{"event", "hostCall"}, {"ordinal", 40008}, {"args", testing_support::Json::array()}},
         {{"event", "hostCall"}, {"ordinal", 52466}, {"args", testing_support::Json::array()}}}));
}

}  // namespace
