// The report object: its base part and table of operations, its tables and its lists.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "report/report_object.h"
#include "unit_host.h"
#include "support/context.h"

// The table's entries are member functions of the host's class.
#pragma GCC diagnostic ignored "-Wattributes"

// The program's operator delete, as the runtime's (the block back to free), also counting
// the deletes of one watched address: the destructor entry's deleting form is seen to free.
// (GCC inlines it where it sees the runtime's operator new and takes free there for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
const void* volatile watchedDelete = nullptr;
int deletesOfWatched = 0;
}  // namespace

void operator delete(void* block) noexcept {
    if (block && block == watchedDelete) ++deletesOfWatched;
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }

namespace {

using report::CExportWZDorv;
using unit::PluginInHost;
using unit::SlotOverride;

// WDialogBase's inherited operations, as the simulated host lists its entry points.
std::vector<uint16_t> hostDialogOperations() {
    // The included list has one LODMAR_ENTRY row for each entry point. The macro defined here
    // turns a row into a test of its kind, so only the dialogOperation rows add their ordinal.
    std::vector<uint16_t> ordinals;
#define LODMAR_ENTRY(kind, ordinal, result, parameters, arguments) \
    if (std::string_view(#kind) == "dialogOperation") ordinals.push_back(ordinal);
#include "lodmar/entry_points.inc"
    // Sorted so that the test can compare the whole list with the ordinals it reached, whatever
    // order the table has them in.
    std::sort(ordinals.begin(), ordinals.end());
    return ordinals;
}

// The class's own entries: its destructor and its two dialogs' event operations.
constexpr int ownEntries[] = {0, 1, 3};

using Operation = int32_t(HOST_MEMBER_CALL*)(void* self, int32_t a, int32_t b);

// Every entry but the class's own is one of the host's dialog-base operations, the host's own
// function (as LODMAR exports it), and each of them stands in the table once.
TEST_F(PluginInHost, EveryInheritedEntryReachesItsHostFunctionUnchanged) {
    load();
    const std::vector<uint16_t> hostOperations = hostDialogOperations();
    // The table has 35 places and the class fills 3 itself, so the host must supply exactly 32.
    ASSERT_EQ(hostOperations.size(), 35u - std::size(ownEntries));
    std::map<const void*, uint16_t> ordinalAt;
    // Looks each function up by ordinal in the loaded host, which gives a map from address to
    // ordinal for recognising table entries.
    for (uint16_t ordinal : hostOperations) {
        const void* address = reinterpret_cast<const void*>(
            GetProcAddress(static_cast<HMODULE>(lodmar_), MAKEINTRESOURCEA(ordinal)));
        ASSERT_NE(address, nullptr) << ordinal;
        ordinalAt[address] = ordinal;
    }
    CExportWZDorv report(1);
    std::vector<uint16_t> reached;
    for (int k = 0; k < 35; ++k) {
        CONTEXT("entry " + std::to_string(k));
        const void* entry = report.base.operations[k];
        const auto host = ordinalAt.find(entry);
        const bool own = std::find(std::begin(ownEntries), std::end(ownEntries), k) != std::end(ownEntries);
        // An entry is a known host function exactly when it is not one of the class's own; either
        // mismatch fails.
        EXPECT_EQ(host == ordinalAt.end(), own);
        if (host == ordinalAt.end()) continue;
        auto op = reinterpret_cast<Operation>(const_cast<void*>(entry));
        // The arguments differ for each entry, for instance 4 and -4000 for entry 4, so lost or
        // swapped ones show in the transcript. Entry 0, where both would be 0, is the class's own
        // and is skipped above.
        EXPECT_EQ(op(&report, k, -1000 * k), host->second);  // the host's answer
        const auto last = transcript().back();
        EXPECT_EQ(last["event"], "baseOperation");
        EXPECT_EQ(last["ordinal"], host->second);
        EXPECT_EQ(last["object"], reinterpret_cast<uintptr_t>(&report));
        EXPECT_EQ(last["args"], testing_support::Json({k, -1000 * k}));
        reached.push_back(host->second);
    }
    std::sort(reached.begin(), reached.end());
    // Equal sorted lists prove that each operation stands in the table once: with 32 places, a
    // repeated ordinal would also push another one out.
    EXPECT_EQ(reached, hostOperations);
}

// Each inherited entry stands where the host's own base table has it (the simulated host lays
// its table out in the host's order); the class's own entries replace the base's.
TEST_F(PluginInHost, InheritedEntriesStandWhereTheHostsBaseTableHasThem) {
    load();
    // Storage for the base part alone, without a report object around it, so the host's
    // constructor leaves its own table in place for the comparison.
    alignas(CExportWZDorv) unsigned char bare[sizeof(report::DialogBasePart)] = {};
    host::constructDialogBase(bare);
    const void* const* base = reinterpret_cast<report::DialogBasePart*>(bare)->operations;
    ASSERT_NE(base, nullptr);
    CExportWZDorv report(1);
    for (int k = 0; k < 35; ++k) {
        const bool own = std::find(std::begin(ownEntries), std::end(ownEntries), k) != std::end(ownEntries);
        if (own)
            EXPECT_NE(report.base.operations[k], base[k]) << "entry " << k << " is the base's own";
        else
            EXPECT_EQ(report.base.operations[k], base[k]) << "entry " << k;
    }
    // The buffer is plain bytes with no destructor, so the base built in it has to be destroyed by
    // hand.
    host::destroyDialogBase(bare);
}

// The module's slots hold the bound host addresses. An own entry found among them would mean that
// a call goes straight to the host instead of the class's code.
TEST_F(PluginInHost, OwnEntriesAreNotHostFunctions) {
    load();
    CExportWZDorv report(1);
    for (int k : ownEntries) {
        const void* entry = report.base.operations[k];
        EXPECT_NE(entry, nullptr);
        EXPECT_EQ(std::find(std::begin(host::moduleState.slots), std::end(host::moduleState.slots), entry),
                  std::end(host::moduleState.slots))
            << "entry " << k;
    }
}

using Destructor = void*(HOST_MEMBER_CALL*)(void* self, uint32_t flags);

TEST_F(PluginInHost, DestructorEntryDestroysTheBaseAndFreesWhenAsked) {
    load();
    alignas(CExportWZDorv) unsigned char storage[sizeof(CExportWZDorv)];
    auto* onFrame = new (storage) CExportWZDorv(0);
    auto destroy = reinterpret_cast<Destructor>(const_cast<void*>(onFrame->base.operations[0]));
    EXPECT_EQ(live("dialogBases"), 1);
    watchedDelete = onFrame;
    EXPECT_EQ(destroy(onFrame, 0), onFrame);  // not freed: the storage is this frame's
    EXPECT_EQ(live("dialogBases"), 0);
    EXPECT_EQ(deletesOfWatched, 0);

    auto* onHeap = new CExportWZDorv(0);
    EXPECT_EQ(live("dialogBases"), 1);
    watchedDelete = onHeap;
    EXPECT_EQ(destroy(onHeap, 1), onHeap);
    watchedDelete = nullptr;
    EXPECT_EQ(deletesOfWatched, 1) << "the deleting form frees the object's storage once";
    EXPECT_EQ(live("dialogBases"), 0);
    EXPECT_TRUE(std::none_of(transcript().begin(), transcript().end(),
                             [](const auto& e) { return e["event"] == "fault"; }));
}

int freeCalls = 0;
void HOST_SERVICE_CALL countingFree(void*) { ++freeCalls; }

TEST_F(PluginInHost, ObjectWhoseListsWereNeverCreatedFreesNothing) {
    load();
    freeCalls = 0;
    // The replacement only counts. The report lives in an inner scope, so its destructor runs
    // while the replacement is still in the slot.
    SlotOverride free(host::Slot::freeBlock, &countingFree);
    { CExportWZDorv report(1); }
    EXPECT_EQ(freeCalls, 0);
}

// These are globals because a slot holds a plain function address, which cannot carry a test's own
// state.
std::vector<int32_t> tablesAsked;
void* originalOpenTable = nullptr;
host::TableDescriptor* HOST_SERVICE_CALL recordingOpenTable(int32_t table) {
    tablesAsked.push_back(table);
    // Passes the call on to the saved address, so the host still decides which table is missing.
    return reinterpret_cast<host::TableDescriptor*(HOST_SERVICE_CALL*)(int32_t)>(originalOpenTable)(table);
}

class MissingTable : public PluginInHost, public ::testing::WithParamInterface<int> {};

TEST_P(MissingTable, GivesTheSameMessageAfterAllSixWereAsked) {
    load(R"({"faults": {"missingTables": [)" + std::to_string(GetParam()) + "]}}");
    tablesAsked.clear();
    SlotOverride open(host::Slot::openTable, &recordingOpenTable);
    originalOpenTable = open.original();
    CExportWZDorv report(1);
    EXPECT_EQ(report.openTables(), report::TablesOpened::notAll);
    EXPECT_EQ(tablesAsked, (std::vector<int32_t>{44, 45, 201, 48, 35, 49}));
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["title"], "Uwaga");
    EXPECT_EQ(boxes[0]["text"], "Błąd operacji dyskowej-Initial!\nOperacja niekompletna!");
}

INSTANTIATE_TEST_SUITE_P(EachOfSix, MissingTable, ::testing::Values(44, 45, 201, 48, 35, 49));

TEST_F(PluginInHost, OpenTablesTakesEveryRecordBuffer) {
    load();
    CExportWZDorv report(1);
    ASSERT_EQ(report.openTables(), report::TablesOpened::all);
    EXPECT_EQ(report.tables.tsprRec.bytes(), host::openTable(44)->record);
    EXPECT_EQ(report.tables.tsprDokRec.bytes(), host::openTable(45)->record);
    EXPECT_EQ(report.tables.ofakRec.bytes(), host::openTable(201)->record);
    EXPECT_EQ(report.tables.w3Rec.bytes(), host::openTable(48)->record);
    EXPECT_EQ(report.tables.k4Rec.bytes(), host::openTable(35)->record);
    EXPECT_EQ(report.tables.k9Rec.bytes(), host::openTable(49)->record);
    EXPECT_TRUE(messageBoxes().empty());
}

}  // namespace
