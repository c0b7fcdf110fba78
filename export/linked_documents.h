#pragma once
// The linked documents list kept in key order: both scans find a document by its two keys.
#include <algorithm>
#include <cstdint>

#include "host/host_list.h"
#include "report/work_lists.h"

namespace exporting {

inline bool keyBefore(const report::LinkedDocument& d, int32_t wzKey, int32_t wzKey2) {
    return d.wzKey != wzKey ? d.wzKey < wzKey : d.wzKey2 < wzKey2;
}

// The entry of the document with these keys, or -1.
template <class Documents>
int32_t findDocument(const Documents& documents, int32_t wzKey, int32_t wzKey2) {
    const auto end = documents.end();
    const auto found = std::lower_bound(documents.begin(), end, 0, [&](const report::LinkedDocument& d, int) {
        return keyBefore(d, wzKey, wzKey2);
    });
    return found != end && found->wzKey == wzKey && found->wzKey2 == wzKey2 ? found.index() : -1;
}

}  // namespace exporting
