#include "order_number.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"

namespace exporting {

bool orderNumberFromNote(std::string_view note, char (&orderNo)[41]) {
    if (note.empty() || note.find("Nr zam.:") == std::string_view::npos) return false;
    const std::size_t start = note.find(':') + 1;
    host::copyText(orderNo, note.data() + start, static_cast<int32_t>(std::min<std::size_t>(40, note.size() - start)));
    if (char* semicolon = std::strchr(orderNo, ';')) *semicolon = '\0';
    return true;
}

}  // namespace exporting
