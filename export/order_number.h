#pragma once
// The order number of a note, by one rule for invoice link lines and document notes: the text
// after the marker "Nr zam.:", at most 40 characters, cut at the first ';'; empty when the
// note has no marker.
#include <string_view>

#include "report/order_number_text.h"

namespace exporting {

inline constexpr std::string_view orderNumberMarker = "Nr zam.:";

void orderNumberFromNote(std::string_view note, report::OrderNumberText& orderNo);

}  // namespace exporting
