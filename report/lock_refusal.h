#pragma once
// The lock file of a folder whose files a run replaces ("ExportWZDorv.lck" in it): one that
// cannot be had for another reason than another run holding it is told at once, naming it.
#include "host/windows_services.h"
#include "message_log.h"

namespace report {

inline constexpr char lockFileName[] = "ExportWZDorv.lck";

// Tells why the lock `shownPath` (Mazovia, as the user reads it) could not be had; nothing
// when another run held it through the wait (the files' own messages say what stayed).
void tellLockRefusal(const MessageLog& log, const char* shownPath, const host::platform::LockFailure& failure);

}  // namespace report
