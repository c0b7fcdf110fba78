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
        if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        Sleep(10);
    }
    return false;
}

void removeFile(const char* path) { DeleteFileA(path); }

void* holdOpen(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void letGo(void* held) {
    if (held) CloseHandle(static_cast<HANDLE>(held));
}

bool flushFile(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
}

bool replaceable(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // A read-only file can be renamed but not replaced; a folder can be moved away whole.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    // Opened for deletion, sharing everything: refused while another program holds the file
    // open without letting it be deleted. One that looks at it for a moment is waited for.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const HANDLE file = CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
        Sleep(10);
    }
    return false;
}

Claim createHeldFile(const char* path, void*& file) {
    const HANDLE made = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        file = made;
        return Claim::created;
    }
    file = nullptr;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED ? Claim::taken
                                                                                                     : Claim::failed;
}

bool appendDurably(void* file, const char* data, std::size_t size) {
    DWORD written = 0;
    return WriteFile(static_cast<HANDLE>(file), data, static_cast<DWORD>(size), &written, nullptr) && written == size &&
           FlushFileBuffers(static_cast<HANDLE>(file));
}

std::optional<std::size_t> readUnheld(const char* path, char* buffer, std::size_t size) {
    // Asking for deletion as well, sharing everything: refused while its writer holds it.
    const HANDLE file = CreateFileA(path, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    DWORD read = 0;
    const bool done = ReadFile(file, buffer, static_cast<DWORD>(size), &read, nullptr) != 0;
    CloseHandle(file);
    if (!done) return std::nullopt;
    return read;
}

namespace {

// `name` (a file's name or a search pattern) in `directory` (ending in '\\') into `path`; false
// when the two do not fit.
bool inDirectory(char (&path)[MAX_PATH], const char* directory, const char* name) {
    const std::size_t length = std::strlen(directory);
    if (length + std::strlen(name) >= sizeof path) return false;
    std::memcpy(path, directory, length);
    std::strcpy(path + length, name);
    return true;
}

void forEachEntry(const char* directory, const char* pattern, bool folders, void (*visit)(const char*, void*),
                  void* context) {
    char path[MAX_PATH];
    if (!inDirectory(path, directory, pattern)) return;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folders) continue;
        if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
        visit(found.cFileName, context);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

void forEachFile(const char* directory, const char* pattern, void (*visit)(const char* name, void* context),
                 void* context) {
    forEachEntry(directory, pattern, false, visit, context);
}

void forEachFolder(const char* directory, void (*visit)(const char* name, void* context), void* context) {
    forEachEntry(directory, "*", true, visit, context);
}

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

void* holdLockFile(const char* path, uint32_t waitMilliseconds, LockFailure* why) {
    const auto refused = [why](LockRefusal refusal, DWORD error) -> void* {
        if (why) *why = {refusal, error};
        return nullptr;
    };
    if (std::strlen(path) >= MAX_PATH) return refused(LockRefusal::pathTooLong, ERROR_FILENAME_EXCED_RANGE);
    constexpr DWORD pause = 20;
    // Tries in a row refused without a holder: found no file but could not make it (a folder
    // this workstation may not make files in), or found one it may not write; tried again at
    // once, since a lock just let go of is gone, or another's, for the next try.
    constexpr int refusedAtMost = 3;
    int refusedInRow = 0;
    const DWORD started = GetTickCount();
    for (;;) {
        const HANDLE lock = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock != INVALID_HANDLE_VALUE) return lock;
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            break;  // held by another
        case ERROR_ACCESS_DENIED: {
            // A folder, or a file this workstation may not write, stands there; a lock that its
            // holder is letting go of cannot even be looked at until it is gone.
            const DWORD attributes = GetFileAttributesA(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return refused(LockRefusal::isDirectory, error);
            const DWORD lookError = attributes != INVALID_FILE_ATTRIBUTES ? ERROR_SUCCESS : GetLastError();
            if (lookError == ERROR_SUCCESS || lookError == ERROR_FILE_NOT_FOUND || lookError == ERROR_PATH_NOT_FOUND) {
                if (++refusedInRow >= refusedAtMost) return refused(LockRefusal::notWritable, error);
                continue;
            }
            break;  // being removed
        }
        case ERROR_FILENAME_EXCED_RANGE:
            return refused(LockRefusal::pathTooLong, error);
        default:
            return refused(LockRefusal::otherError, error);
        }
        refusedInRow = 0;
        // By the clock: the system's timer makes a pause last longer than asked.
        if (GetTickCount() - started >= waitMilliseconds) return refused(LockRefusal::heldByAnother, error);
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
    if (!inDirectory(path, directory, pattern)) return;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    const uint64_t now = ticksOf(nowTime);
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!accept(found.cFileName, context) || (seconds && !writtenBefore(found.ftLastWriteTime, now, seconds)))
            continue;
        if (!inDirectory(path, directory, found.cFileName)) continue;
        // Sharing nothing but deletion: the open fails while any program holds the file open
        // to read or write it, and none can open it until it is gone.
        const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        FILETIME written;
        if (!seconds || (GetFileTime(file, nullptr, nullptr, &written) && writtenBefore(written, now, seconds)))
            DeleteFileA(path);
        CloseHandle(file);  // the file goes with the last handle
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace host::platform
