// The host's structured exceptions (structured_exceptions.h). GCC has no __try/__except, so
// the catch is a frame built as the system dispatches to it: its registration record heads
// the thread's chain (FS:[0]) during the call; the handler unwinds the frames inside to it
// (RtlUnwind) and resumes callCatching where it set its mark (__builtin_setjmp).
#include "structured_exceptions.h"

#include <windows.h>

#include <cstdio>
#include <limits>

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

std::string hexCode(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

std::string nameOf(HostRaiseKind kind) {
    switch (kind) {
    case HostRaiseKind::msvc: return "a C++ exception of Microsoft's compiler (0xE06D7363)";
    case HostRaiseKind::borland: return "a C++ exception of Borland's compiler (0x0EEDFAE6)";
    case HostRaiseKind::delphi: return "a Delphi exception (0x0EEDFADE)";
    case HostRaiseKind::access: return "an access violation";
    case HostRaiseKind::code: return "the exception code " + hexCode(world().scenario.faults.hostRaiseCode);
    case HostRaiseKind::stackOverflow: return "a stack overflow";
    case HostRaiseKind::divide: return "an integer division by zero";
    }
    return "";
}

// A page that can be neither read nor written: the access violation's address.
const volatile int32_t* forbiddenPage() {
    static void* const page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    return static_cast<const volatile int32_t*>(page);
}

// Recurses, a page of the stack a call, until the thread's stack overflows.
__attribute__((noinline)) int32_t overflowStack(volatile char* above, int32_t depth) {
    volatile char room[4096];
    room[0] = above ? above[0] : 1;
    room[sizeof room - 1] = static_cast<char>(depth);
    if (depth == std::numeric_limits<int32_t>::max()) return room[0];
    return overflowStack(room, depth + 1) + room[sizeof room - 1];
}

}  // namespace

void raiseAsHost() {
    const HostRaiseKind kind = world().scenario.faults.hostRaiseKind;
    // The injected fault, with the host function that raises.
    world().transcript.write({{"event", "fault"},
                              {"what", "the host service raises " + nameOf(kind)},
                              {"when", "host call " + std::to_string(world().hostCallsMade)},
                              {"injected", true},
                              {"ordinal", world().raisingOrdinal}});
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
    case HostRaiseKind::code: {
        // Two parameters, for the catch to see them handed back: the call and a mark.
        const ULONG_PTR parameters[] = {static_cast<ULONG_PTR>(world().hostCallsMade), 0x4C4F444D};
        RaiseException(world().scenario.faults.hostRaiseCode, 0, 2, parameters);
        break;
    }
    case HostRaiseKind::stackOverflow:
        overflowStack(nullptr, 0);
        break;
    case HostRaiseKind::divide: {
        // The processor's own division, which no checking build of the compiler replaces.
        int32_t quotient = 1;
        const int32_t zero = 0;
        asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(zero) : "edx", "cc");
        break;
    }
    }
}

namespace {

struct Frame {
    Frame* next;
    void* handler;
    void* resume[5];  // __builtin_setjmp's buffer
    Caught caught;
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
extern "C" EXCEPTION_DISPOSITION __cdecl hostCatch(EXCEPTION_RECORD* record, void* established, CONTEXT* context,
                                                   void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    Frame* const frame = static_cast<Frame*>(established);
    Caught& caught = frame->caught;
    caught.code = record->ExceptionCode;
    caught.flags = record->ExceptionFlags;
    caught.parameterCount = record->NumberParameters < std::size(caught.parameters) ? record->NumberParameters
                                                                                     : std::size(caught.parameters);
    for (uint32_t i = 0; i < caught.parameterCount; ++i) caught.parameters[i] = record->ExceptionInformation[i];
    caught.address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    caught.eip = context ? context->Eip : 0;
    unwindTo(frame, record);
    __builtin_longjmp(frame->resume, 1);
}

// Whether the thread's stack has a guard page below the stack pointer, as the system leaves
// it to grow the stack and to raise the next overflow.
bool stackGuarded() {
    char here = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = &here; VirtualQuery(at, &region, sizeof region) != 0;) {
        if (region.State != MEM_COMMIT) return false;
        if (region.Protect & PAGE_GUARD) return true;
        if (region.BaseAddress <= region.AllocationBase) return false;
        at = static_cast<const char*>(region.BaseAddress) - 1;
    }
    return false;
}

// The guard page put back below the stack pointer, as a host's catch of an overflow does.
void guardStack() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    char here = 0;
    const uintptr_t page = (reinterpret_cast<uintptr_t>(&here) & ~uintptr_t{system.dwPageSize - 1}) - system.dwPageSize;
    DWORD was = 0;
    if (VirtualAlloc(reinterpret_cast<void*>(page), system.dwPageSize, MEM_COMMIT, PAGE_READWRITE))
        VirtualProtect(reinterpret_cast<void*>(page), system.dwPageSize, PAGE_READWRITE | PAGE_GUARD, &was);
}

// The module an address lies in, as the catch names it.
std::string moduleOf(uintptr_t address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const char*>(address), &module))
        return "none";
    HMODULE host = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(&moduleOf), &host);
    if (module == host) return "host";
    if (module == world().plugin) return "plugin";
    return "system";
}

}  // namespace

uint32_t callCatching(void (*call)(void*), void* context, Caught& caught) {
    Frame frame{nullptr, reinterpret_cast<void*>(&hostCatch), {}, {}};
    asm volatile("movl %%fs:0, %0" : "=r"(frame.next) : : "memory");
    if (__builtin_setjmp(frame.resume) != 0) {
        link(frame.next);
        caught = frame.caught;
        if (caught.code == static_cast<uint32_t>(EXCEPTION_STACK_OVERFLOW)) {
            caught.stackGuarded = stackGuarded();
            if (!caught.stackGuarded) guardStack();
        }
        return caught.code ? caught.code : 1;
    }
    link(&frame);
    call(context);
    link(frame.next);
    return 0;
}

bool caughtAround(const std::string& during, const Caught& caught) {
    nlohmann::ordered_json event = {{"event", "exceptionCaught"}, {"during", during}, {"code", caught.code},
                               {"flags", caught.flags}, {"address", moduleOf(caught.address)},
                               {"registersAtAddress", caught.eip == caught.address}};
    event["parameters"] = std::vector<uint64_t>(caught.parameters, caught.parameters + caught.parameterCount);
    if (caught.code == static_cast<uint32_t>(EXCEPTION_STACK_OVERFLOW)) event["stackGuarded"] = caught.stackGuarded;
    world().transcript.write(event);
    return false;
}

}  // namespace sim
