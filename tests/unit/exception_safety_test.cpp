// A host service that raises an exception inside a step: the guard at the entry point answers
// its failure value and every object the step owned is released. Exceptions cannot pass from
// LODMAR into the plug-in with a static runtime, so the throwing services are the test's own.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/entry_guard.h"
#include "host/host_file.h"
#include "report/report_object.h"
#include "unit_host.h"

namespace {

using report::CExportWZDorv;
using unit::PluginInHost;
using unit::SlotOverride;

void HOST_SERVICE_CALL throwingToday(char*) { throw std::runtime_error("host failed"); }
void* HOST_SERVICE_CALL throwingTakeStream(void*) { throw std::runtime_error("host failed"); }
int32_t HOST_SERVICE_CALL throwingRead(void*, int32_t, int32_t, void*) {
    throw std::runtime_error("host failed");
}

TEST_F(PluginInHost, ReportObjectIsDestroyedWhenLoggingThrows) {
    load();
    SlotOverride today(host::Slot::todayText, &throwingToday);
    const int32_t answer = host::guarded(-1, [] {
        CExportWZDorv report(1);
        report.logMessage("komunikat");
        return 0;
    });
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(live("dialogBases"), 0);
}

TEST_F(PluginInHost, FileHolderIsDestroyedWhenTakingTheStreamThrows) {
    load(R"({"files": {"ExportWZDorv.dat": {"hex": "00"}}})");
    SlotOverride take(host::Slot::takeStream, &throwingTakeStream);
    const int32_t answer = host::guarded(-1, [] {
        host::openHostFile("ExportWZDorv.dat", "rb");
        return 0;
    });
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(live("fileHolders"), 0);
}

TEST_F(PluginInHost, OptionsFileIsClosedWhenReadingThrows) {
    load(R"({"files": {"ExportWZDorv.dat": {"hex": "00"}}})");
    SlotOverride read(host::Slot::readBlocks, &throwingRead);
    const int32_t answer = host::guarded(-1, [] {
        CExportWZDorv report(1);
        report.loadOptions();
        return 0;
    });
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(live("openFiles"), 0);
    EXPECT_EQ(live("fileHolders"), 0);
    EXPECT_EQ(live("dialogBases"), 0);
}

}  // namespace

#pragma GCC diagnostic ignored "-Wattributes"  // a member function of the host's class

namespace {

using report::CExportWZDorv;
using unit::PluginInHost;
using unit::SlotOverride;

void HOST_MEMBER_CALL throwingDestroy(void*) { throw std::runtime_error("host failed"); }

// A host service that raises while the object is being given back must not end the process.
TEST_F(PluginInHost, HostRaisingInsideADestructorDoesNotEndTheProcess) {
    load();
    const int32_t answer = host::guarded(-1, [] {
        SlotOverride destroy(host::Slot::destroyDialogBase, &throwingDestroy);
        { CExportWZDorv report(1); }
        return 0;
    });
    EXPECT_EQ(answer, 0);
}

}  // namespace
