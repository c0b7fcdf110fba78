#pragma once
// Export 30008 with 0: the record hook, the menu entry, the event hook and the one-time notice.
#include <cstdint>

namespace plugin {

// 0 when initialised (or already active), -1 when the record hook could not go in.
int32_t initialisePlugin();
// 0 when our hook is in table 45 (now or before), -1 when the table is missing or of
// another record size.
int32_t installRecordHook();
void showInstalledNotice();

}  // namespace plugin
