#pragma once
// Patches that make LODMAR look like another host: entry points it lacks, and the mask of
// missing features it writes into the plug-in's feature record; and an import of the plug-in
// led through the host, so that it can watch what the plug-in asks of the system.
#include <cstdint>
#include <vector>

namespace sim {

// Makes GetProcAddress fail for these ordinals of LODMAR (export table entries set to 0);
// the previous patch is undone first. An empty list only undoes.
void hideOwnExports(const std::vector<uint16_t>& ordinals);

// Finds the record "mask, LODMAR\0" in the module's writable sections and writes the mask.
bool writeFeatureMask(void* module, uint32_t mask);

// Points the module's import of `function` from `dll` (any case) at `replacement`; answers
// what the import led to before the host first led it anywhere, null when the module has no
// such import.
void* replaceImport(void* module, const char* dll, const char* function, void* replacement);

// Points the module's imports the host led through itself back where they led: done before
// the host lets go of the module, so that a module still mapped afterwards (another holder,
// the process ending) never calls into a host that is gone.
void restoreImports(void* module);

}  // namespace sim
