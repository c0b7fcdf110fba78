#include "work_lists.h"

#include "host/entry_guard.h"

namespace report {

// Each list is given back also when the host raised while another was.
void WorkLists::release() {
    host::releaseQuietly([this] { links.release(); });
    host::releaseQuietly([this] { documents.release(); });
    host::releaseQuietly([this] { rows.release(); });
    host::releaseQuietly([this] { matched.release(); });
    host::releaseQuietly([this] { summary.release(); });
    unkeptReportedLinks = 0;
}

}  // namespace report
