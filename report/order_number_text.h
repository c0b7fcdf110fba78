#pragma once
// The customer's order number as the plug-in keeps it: at most 40 characters and a
// terminator, in a row's column, in the order-number dialog's field and taken from a note.
#include <cstddef>

#include "host/fixed_text.h"

namespace report {

inline constexpr std::size_t orderNumberLength = 40;
using OrderNumberText = host::FixedText<orderNumberLength>;
static_assert(sizeof(OrderNumberText) == orderNumberLength + 1, "the dialog's field and the link's column");

}  // namespace report
