#pragma once
// What every run of the sweeps and the hostile-data tests must show, whatever was injected.
#include "scenario_run.h"

namespace testing_support {

enum class Faults {
    injectedOnly,  // fault events only for what the scenario injected
    none,          // no fault event at all
};

// The host never crashed (the last step, unload, ran; the run ended as scripted or with a
// script error), the plug-in did nothing wrong beyond `faults`, and it held nothing of the
// host's after any step.
void expectRanThroughHoldingNothing(const Run& run, Faults faults);

}  // namespace testing_support
