#pragma once
// Patches that make LODMAR look like another host: entry points it lacks, and the mask of
// missing features it writes into the plug-in's feature record.
#include <cstdint>
#include <vector>

namespace sim {

// Makes GetProcAddress fail for these ordinals of LODMAR (export table entries set to 0);
// the previous patch is undone first. An empty list only undoes.
void hideOwnExports(const std::vector<uint16_t>& ordinals);

// Finds the record "mask, LODMAR\0" in the module's writable sections and writes the mask.
bool writeFeatureMask(void* module, uint32_t mask);

}  // namespace sim
