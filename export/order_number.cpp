/*
 * Takes the order number from a note: the text after the first marker, up to a semicolon or the
 * length limit.
 */
#include "order_number.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"

namespace exporting {

void orderNumberFromNote(std::string_view note, report::OrderNumberText& orderNo) {
    orderNo.clear();
    const std::size_t marker = note.find(orderNumberMarker);
    if (marker == std::string_view::npos) return;
    const std::size_t start = marker + orderNumberMarker.size();
    // A view need not end in a zero byte, so the note's remaining length also bounds the copy.
    host::copyText(orderNo.data(), note.data() + start, static_cast<int32_t>(std::min(report::orderNumberLength, note.size() - start)));
    if (char* semicolon = std::strchr(orderNo.data(), ';')) *semicolon = '\0';
}

}  // namespace exporting
