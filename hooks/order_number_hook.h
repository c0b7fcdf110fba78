#pragma once
// The record hook of host table 45: on the event pair 2001 / 806 it asks for the customer's
// order number of a configured counterparty's document and writes it at the head of the note.
#include <cstdint>

#include "host/calling_conventions.h"

namespace hooks {

PLUGIN_ENTRY_CALL int32_t OrderNumberHook(int32_t event, int32_t sub, int32_t a3, int32_t a4, int32_t a5,
                                          int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10,
                                          int32_t a11);

}  // namespace hooks
