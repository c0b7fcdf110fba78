#pragma once
// The module as the host sees it: its name, the numbers it registers under, the features
// record in its writable data, and the attach work.
#include <cstdint>

namespace plugin {

inline constexpr char displayName[] = "Raport WZ Dorv";  // ASCII: the same bytes in Mazovia
static_assert(sizeof displayName == 15);
inline constexpr int32_t eventHookNumber = 537;
inline constexpr int32_t requiredInterfaceVersion = 112;
inline constexpr uint16_t hostCallbackOrdinal = 30006;

// The features record the host looks for in the module's writable data: the mask of
// features the host lacks, then the host module's name. The host may rewrite the mask after
// load, so it is read as memory, never as the constant it starts as.
#pragma pack(push, 1)
struct FeatureRecord {
    volatile uint32_t missingHostFeatures;
    char hostModuleName[7];
};
#pragma pack(pop)
static_assert(sizeof(FeatureRecord) == 11);

extern FeatureRecord featureRecord;

inline uint32_t missingHostFeatures() { return featureRecord.missingHostFeatures; }

// Attach work: own module and file name, base name, host module and its callback 30006.
void onProcessAttach(void* ownModule);

// The part of the path after its last '\', then after the last '/' of that remainder.
const char* baseNameOf(const char* path);

}  // namespace plugin
