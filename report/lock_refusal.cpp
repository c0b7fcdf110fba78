#include "lock_refusal.h"

#include "host/fixed_text.h"
#include "host/mazovia.h"

using namespace host::literals;

namespace report {

void tellLockRefusal(const MessageLog& log, const char* shownPath, const host::platform::LockFailure& failure) {
    using host::platform::LockRefusal;
    host::FixedText<63> reason;
    switch (failure.refusal) {
        case LockRefusal::heldByAnother:
            return;
        case LockRefusal::isDirectory:
            reason.assign("W jego miejscu jest folder o tej nazwie."_mz);
            break;
        case LockRefusal::notWritable:
            reason.assign("Brak prawa do zapisu tego pliku."_mz);
            break;
        case LockRefusal::pathTooLong:
            reason.assign("Ścieżka tego pliku jest za długa."_mz);
            break;
        case LockRefusal::otherError:
            reason.format("Błąd systemu nr %lu."_mz, static_cast<unsigned long>(failure.error));
            break;
    }
    host::FixedText<1023> message;
    message.format("Nie można otworzyć pliku blokady:\n\x02%s\x01\n%s"_mz, shownPath, reason.c_str());
    log.logMessage(message.c_str());
}

}  // namespace report
