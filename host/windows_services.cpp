#include "windows_services.h"

#include <direct.h>
#include <cstring>
#include <iterator>
#include <windows.h>

namespace host::platform {

void* findModule(const char* name) { return GetModuleHandleA(name); }

void* findExport(void* module, uint16_t ordinal) {
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal)));
}

void moduleFileName(void* module, char* buffer, std::size_t size) {
    if (size == 0) return;
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), buffer,
                                       static_cast<DWORD>(size));
    // Older systems leave a cut name without its terminator.
    buffer[n < size ? n : size - 1] = '\0';
}

bool debuggerPresent() { return IsDebuggerPresent() != 0; }

void debuggerOutput(const char* text) { OutputDebugStringA(text); }

void makeDirectory(const char* path) { _mkdir(path); }

Claim claimNewFile(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return Claim::created;
    }
    const DWORD error = GetLastError();
    // A file of that name being deleted by another program answers "access denied" until it is gone.
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED
               ? Claim::taken
               : Claim::failed;
}

uint32_t changingBits() {
    static uint32_t calls = 0;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    uint32_t bits = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ (GetCurrentThreadId() * 0x9E3779B9u) ^
                    static_cast<uint32_t>(counter.LowPart) ^ static_cast<uint32_t>(counter.HighPart) ^
                    (++calls * 0x85EBCA6Bu) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&calls));
    // Every input bit reaches every output bit.
    bits ^= bits >> 16;
    bits *= 0x7FEB352Du;
    bits ^= bits >> 15;
    bits *= 0x846CA68Bu;
    bits ^= bits >> 16;
    return bits;
}

std::optional<uint64_t> fileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool replaceFile(const char* from, const char* to) {
    // Another program replacing or looking at the same file holds it for a moment: a refusal
    // is tried again a few times before it counts.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
        Sleep(10);
    }
    return false;
}

void removeFile(const char* path) { DeleteFileA(path); }

// GCC has no __try/__except: the frame is built here as the system dispatches to it. Its
// registration record heads the thread's chain (FS:[0]) while the host call runs; the handler
// unwinds the host's frames to it (RtlUnwind) and resumes callUnderFrame where it set its
// mark (__builtin_setjmp), which then answers false. The caller throws the plug-in's own
// exception from there, from ordinary code, so the plug-in's own unwinding releases the step.
namespace {

constexpr DWORD msvcException = 0xE06D7363;     // Microsoft's C++ throw ("\xE0msc")
constexpr DWORD borlandException = 0x0EEDFAE6;  // Borland's C++ throw
constexpr DWORD delphiException = 0x0EEDFADE;   // Delphi's raise

bool compilersException(DWORD code) {
    return code == msvcException || code == borlandException || code == delphiException;
}

static_assert(sizeof(CONTEXT) == RaisedException::contextBytes);

// The registration record: the system's two fields first, then the frame's own.
struct Frame {
    Frame* next;
    void* handler;
    void* resume[5];  // __builtin_setjmp's buffer
    RaisedException* raised;
};

void link(Frame* frame) { asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory"); }

Frame* head() {
    Frame* frame;
    asm volatile("movl %%fs:0, %0" : "=r"(frame) : : "memory");
    return frame;
}

// RtlUnwind calls the unwind handlers of the frames inside this one and leaves it first in
// the chain. It does not keep EBX, ESI and EDI (Microsoft's runtime saves them around it too).
void unwindTo(Frame* frame, EXCEPTION_RECORD* record) {
    void* const unwind = reinterpret_cast<void*>(&RtlUnwind);
    asm volatile(
        "pushl %%ebx\n\t"
        "pushl %%esi\n\t"
        "pushl %%edi\n\t"
        "pushl %%ebp\n\t"
        "pushl $0\n\t"   // ReturnValue
        "pushl %1\n\t"   // ExceptionRecord
        "pushl $0\n\t"   // TargetIp: RtlUnwind returns here
        "pushl %0\n\t"   // TargetFrame
        "call *%2\n\t"
        "popl %%ebp\n\t"
        "popl %%edi\n\t"
        "popl %%esi\n\t"
        "popl %%ebx"
        :
        : "r"(frame), "r"(record), "r"(unwind)
        : "eax", "ecx", "edx", "memory", "cc");
}

// Takes every exception: one that passed on would leave the plug-in's frames unwound by the
// host without their clean-up. Runs on what is left of the stack after an overflow: it keeps
// the record and the registers, and leaves.
extern "C" EXCEPTION_DISPOSITION __cdecl frameHandler(EXCEPTION_RECORD* record, void* established, CONTEXT* context,
                                                      void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    Frame* const frame = static_cast<Frame*>(established);
    RaisedException& raised = *frame->raised;
    raised.code = record->ExceptionCode;
    raised.flags = record->ExceptionFlags;
    raised.parameterCount = record->NumberParameters < std::size(raised.parameters) ? record->NumberParameters
                                                                                     : std::size(raised.parameters);
    for (uint32_t i = 0; i < raised.parameterCount; ++i) raised.parameters[i] = record->ExceptionInformation[i];
    raised.address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    raised.hasContext = context != nullptr;
    if (context) std::memcpy(raised.context, context, sizeof(CONTEXT));
    unwindTo(frame, record);
    __builtin_longjmp(frame->resume, 1);
}

// Unlinks the frame on every way out of the call, also when a C++ exception of this module
// passes (a unit test's stand-in for a host service throws one).
class Registration {
public:
    explicit Registration(Frame& frame) : frame_(frame) { link(&frame_); }
    ~Registration() { link(frame_.next); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    Frame& frame_;
};

}  // namespace

// The guard page the system keeps below a thread's stack, to grow it and to raise the next
// overflow, is gone after an overflow: it is put back on the page below the stack pointer
// (committed first), unless that lies in the stack's last page. The C runtime's own reset is
// not in every msvcrt.dll this module runs with.
namespace {

void guardStackAgain() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uintptr_t pageSize = system.dwPageSize;
    volatile char here = 0;
    MEMORY_BASIC_INFORMATION stack;
    if (VirtualQuery(const_cast<char*>(&here), &stack, sizeof stack) == 0) return;
    const uintptr_t guard = (reinterpret_cast<uintptr_t>(&here) & ~(pageSize - 1)) - pageSize;
    if (guard < reinterpret_cast<uintptr_t>(stack.AllocationBase) + pageSize) return;
    DWORD was = 0;
    if (VirtualAlloc(reinterpret_cast<void*>(guard), pageSize, MEM_COMMIT, PAGE_READWRITE))
        VirtualProtect(reinterpret_cast<void*>(guard), pageSize, PAGE_READWRITE | PAGE_GUARD, &was);
}

}  // namespace

bool callUnderFrame(void (*call)(void*), void* context, RaisedException& raised) {
    Frame frame{head(), reinterpret_cast<void*>(&frameHandler), {}, &raised};
    if (__builtin_setjmp(frame.resume) != 0) {
        // Resumed by the handler: the unwind left this frame first in the chain.
        if (raised.code == static_cast<uint32_t>(EXCEPTION_STACK_OVERFLOW)) guardStackAgain();
        link(frame.next);
        return false;
    }
    Registration registration(frame);
    call(context);
    return true;
}

namespace {

// Dispatches the record to the handlers of the thread's chain (the host's, by now) with the
// registers it came with; there since the first systems of the family, found at run time.
using RaiseWithContext = LONG(WINAPI*)(EXCEPTION_RECORD*, CONTEXT*, BOOLEAN firstChance);

RaiseWithContext raiseWithContext() {
    static const auto raise = reinterpret_cast<RaiseWithContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtRaiseException")));
    return raise;
}

}  // namespace

void raiseAgain(const RaisedException& raised) {
    static_assert(std::size(RaisedException{}.parameters) == EXCEPTION_MAXIMUM_PARAMETERS);
    if (const RaiseWithContext raise = raiseWithContext(); raise && raised.hasContext) {
        EXCEPTION_RECORD record{};
        record.ExceptionCode = raised.code;
        record.ExceptionFlags = raised.flags & EXCEPTION_NONCONTINUABLE;
        record.ExceptionAddress = reinterpret_cast<void*>(raised.address);
        record.NumberParameters = raised.parameterCount;
        for (uint32_t i = 0; i < raised.parameterCount; ++i) record.ExceptionInformation[i] = raised.parameters[i];
        CONTEXT context;
        std::memcpy(&context, raised.context, sizeof context);
        raise(&record, &context, TRUE);
    }
    ULONG_PTR parameters[EXCEPTION_MAXIMUM_PARAMETERS];
    for (uint32_t i = 0; i < raised.parameterCount; ++i) parameters[i] = raised.parameters[i];
    RaiseException(raised.code, raised.flags & EXCEPTION_NONCONTINUABLE, raised.parameterCount,
                   raised.parameterCount ? parameters : nullptr);
}

bool handedOn(const RaisedException& raised) { return !compilersException(raised.code); }

void* holdLockFile(const char* path, uint32_t waitMilliseconds) {
    constexpr DWORD pause = 20;
    for (uint32_t waited = 0;; waited += pause) {
        const HANDLE lock = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock != INVALID_HANDLE_VALUE) return lock;
        const DWORD error = GetLastError();
        // Held by another, or being removed as that one lets go of it.
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
        if (!held || waited >= waitMilliseconds) return nullptr;
        Sleep(pause);
    }
}

void releaseLockFile(void* lock) { CloseHandle(static_cast<HANDLE>(lock)); }

namespace {

uint64_t ticksOf(const FILETIME& t) { return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// Written more than `seconds` before `now`; a time ahead of this machine's clock is not.
bool writtenBefore(const FILETIME& written, uint64_t now, uint32_t seconds) {
    const uint64_t ticks = ticksOf(written), age = uint64_t{seconds} * 10000000u;
    return ticks < now && now - ticks > age;
}

}  // namespace

void removeUnusedFiles(const char* directory, const char* pattern, NameTest accept, const void* context,
                       uint32_t seconds) {
    char path[MAX_PATH];
    const std::size_t directoryLength = std::strlen(directory);
    if (directoryLength + std::strlen(pattern) >= sizeof path) return;
    std::memcpy(path, directory, directoryLength);
    std::strcpy(path + directoryLength, pattern);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = ticksOf(nowTime);
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!accept(found.cFileName, context) || !writtenBefore(found.ftLastWriteTime, now, seconds)) continue;
        if (directoryLength + std::strlen(found.cFileName) >= sizeof path) continue;
        std::strcpy(path + directoryLength, found.cFileName);
        // Sharing nothing but deletion: the open fails while any program holds the file open
        // to read or write it, and none can open it until it is gone.
        const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        FILETIME written;
        if (GetFileTime(file, nullptr, nullptr, &written) && writtenBefore(written, now, seconds)) DeleteFileA(path);
        CloseHandle(file);  // the file goes with the last handle
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace host::platform
