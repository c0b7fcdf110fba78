#pragma once
// The event hook 537: in the host's dialog where WZ documents are marked with Insert, at most
// 100 marks for a configured counterparty.
#include <cstdint>

#include "host/calling_conventions.h"

namespace hooks {

PLUGIN_ENTRY_CALL int16_t WzMarkingHook(int32_t code, int32_t kind);

// The marks back to those of a fresh load: none, no counterparty's pairs.
void resetWzMarks();

}  // namespace hooks
