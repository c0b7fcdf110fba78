#include "windows_services.h"

#include <direct.h>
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

}  // namespace host::platform
