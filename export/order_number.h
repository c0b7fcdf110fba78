#pragma once
// The order number of a note, by one rule for invoice link lines and document notes: when
// the note holds "Nr zam.:", the text after its first ':', at most 40 characters, cut at the
// first ';'.
#include <string_view>

namespace exporting {

// Writes the order number into orderNo and answers true when the note holds the marker;
// otherwise leaves orderNo as it was and answers false.
bool orderNumberFromNote(std::string_view note, char (&orderNo)[41]);

}  // namespace exporting
