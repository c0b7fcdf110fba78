#pragma once
// The state of a fresh load, everywhere at once. A loaded module starts from it by itself (all
// of it is zero before attach); the tests' fixtures and the benchmark load the plug-in's code
// into one process many times and go back to it between loads.
namespace plugin {

// The module state (attach, binding, registration), the report dialog's and the marking hook's.
void resetLoadState();

}  // namespace plugin
