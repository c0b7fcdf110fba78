// The host's structured exceptions (structured_exceptions.h). GCC has no __try/__except, so
// the catch is a frame built as the system dispatches to it: its registration record heads
// the thread's chain (FS:[0]) during the call; the handler unwinds the frames inside to it
// (RtlUnwind) and resumes callCatching where it set its mark (__builtin_setjmp).
#include "structured_exceptions.h"

#include <windows.h>

#include "scenario.h"
#include "world.h"

namespace sim {

namespace {

// A thrown object and its type description, to point at as a host's runtime does.
struct ThrownObject {
    uint32_t typeTag = 0x4C4F444D;  // "LODM"
    char what[16] = "host exception";
} thrownObject;
struct ThrowInfo {
    uint32_t attributes = 0;
    const void* destructor = nullptr;
    const void* forwardCompatibility = nullptr;
    const void* catchableTypes = nullptr;
} throwInfo;

constexpr DWORD msvcException = 0xE06D7363;
constexpr ULONG_PTR msvcMagic = 0x19930520;  // the parameter block's version
constexpr DWORD borlandException = 0x0EEDFAE6;
constexpr DWORD delphiException = 0x0EEDFADE;

const char* nameOf(HostRaiseKind kind) {
    switch (kind) {
    case HostRaiseKind::msvc: return "a C++ exception of Microsoft's compiler (0xE06D7363)";
    case HostRaiseKind::borland: return "a C++ exception of Borland's compiler (0x0EEDFAE6)";
    case HostRaiseKind::delphi: return "a Delphi exception (0x0EEDFADE)";
    case HostRaiseKind::access: return "an access violation";
    }
    return "";
}

// A page that can be neither read nor written: the access violation's address.
const volatile int32_t* forbiddenPage() {
    static void* const page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    return static_cast<const volatile int32_t*>(page);
}

}  // namespace

void raiseAsHost() {
    const HostRaiseKind kind = world().scenario.faults.hostRaiseKind;
    injectedFault(std::string("the host service raises ") + nameOf(kind),
                  "host call " + std::to_string(world().hostCallsMade));
    // The return address stands for the place the host raised at, as Delphi's raise passes it.
    const auto at = reinterpret_cast<ULONG_PTR>(__builtin_return_address(0));
    switch (kind) {
    case HostRaiseKind::msvc: {
        const ULONG_PTR parameters[] = {msvcMagic, reinterpret_cast<ULONG_PTR>(&thrownObject),
                                        reinterpret_cast<ULONG_PTR>(&throwInfo)};
        RaiseException(msvcException, EXCEPTION_NONCONTINUABLE, 3, parameters);
        break;
    }
    case HostRaiseKind::borland: {
        const ULONG_PTR parameters[] = {reinterpret_cast<ULONG_PTR>(&throwInfo),
                                        reinterpret_cast<ULONG_PTR>(&thrownObject), at};
        RaiseException(borlandException, EXCEPTION_NONCONTINUABLE, 3, parameters);
        break;
    }
    case HostRaiseKind::delphi: {
        // The address, the exception object, then the registers the raise saved.
        const ULONG_PTR parameters[] = {at, reinterpret_cast<ULONG_PTR>(&thrownObject), 0, 0, 0, 0, 0};
        RaiseException(delphiException, EXCEPTION_NONCONTINUABLE, 7, parameters);
        break;
    }
    case HostRaiseKind::access:
        static_cast<void>(*forbiddenPage());
        break;
    }
}

namespace {

struct Frame {
    Frame* next;
    void* handler;
    void* resume[5];  // __builtin_setjmp's buffer
    uint32_t code;
};

void link(Frame* frame) { asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory"); }

// RtlUnwind does not keep EBX, ESI and EDI.
void unwindTo(Frame* frame, EXCEPTION_RECORD* record) {
    void* const unwind = reinterpret_cast<void*>(&RtlUnwind);
    asm volatile("pushl %%ebx\n\tpushl %%esi\n\tpushl %%edi\n\tpushl %%ebp\n\t"
                 "pushl $0\n\tpushl %1\n\tpushl $0\n\tpushl %0\n\t"
                 "call *%2\n\t"
                 "popl %%ebp\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebx"
                 :
                 : "r"(frame), "r"(record), "r"(unwind)
                 : "eax", "ecx", "edx", "memory", "cc");
}

// Takes every exception, as a host's catch-all around a plug-in does.
extern "C" EXCEPTION_DISPOSITION __cdecl hostCatch(EXCEPTION_RECORD* record, void* established, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    Frame* const frame = static_cast<Frame*>(established);
    frame->code = record->ExceptionCode;
    unwindTo(frame, record);
    __builtin_longjmp(frame->resume, 1);
}

}  // namespace

uint32_t callCatching(void (*call)(void*), void* context) {
    Frame frame{nullptr, reinterpret_cast<void*>(&hostCatch), {}, 0};
    asm volatile("movl %%fs:0, %0" : "=r"(frame.next) : : "memory");
    if (__builtin_setjmp(frame.resume) != 0) {
        link(frame.next);
        return frame.code ? frame.code : 1;
    }
    link(&frame);
    call(context);
    link(frame.next);
    return 0;
}

bool caughtAround(const std::string& during, uint32_t code) {
    world().transcript.write({{"event", "exceptionCaught"}, {"during", during}, {"code", code}});
    return false;
}

}  // namespace sim
