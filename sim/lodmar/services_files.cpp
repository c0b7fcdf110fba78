// The host's file service over the data directory: open (52534) into a file holder (22562),
// take the stream out (22567), destroy the holder (22563); read, write, close; the log lines.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codepage.h"
#include "crash_layer.h"
#include "feature_record.h"
#include "services.h"
#include "world.h"

namespace sim {

namespace {

// What 52534 answers: the stream, or none when the file could not be opened.
struct OpenHandle {
    Stream* stream = nullptr;
};

// The holder in the caller's storage: a mark and the handle it owns.
struct HolderLayout {
    uint32_t mark;
    OpenHandle* handle;
};
static_assert(sizeof(HolderLayout) <= fileHolderSize);
constexpr uint32_t holderMark = 0x444C4F48;  // "HOLD"


std::wstring wide(const std::string& text, UINT codePage) {
    std::wstring out(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(codePage, 0, text.c_str(), -1, out.data(),
                                      static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a fault entry's file name (UTF-8) names the file the plug-in gave (Windows-1250):
// the last component in any case, or one of the plug-in's temporary names for it (see
// isTemporaryOf).
bool names(const std::string& entry, const std::string& name) {
    const std::wstring file = wide(lastComponent(name), CP_ACP);
    const std::wstring named = wide(entry, CP_UTF8);
    return _wcsicmp(named.c_str(), file.c_str()) == 0 || isTemporaryOf(file, named);
}

// Whether the scenario's faults make name:mode fail to open.
bool openFails(const std::string& name, const std::string& mode) {
    for (const std::string& entry : world().scenario.faults.fileOpenFail) {
        const auto colon = entry.rfind(':');
        if (entry.substr(colon + 1) == mode && names(entry.substr(0, colon), name)) return true;
    }
    return false;
}

bool closeFails(const std::string& name) {
    const auto& entries = world().scenario.faults.closeFail;
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return names(e, name); });
}

// Counts a write of 52541 or 52308; true when the scenario's faults make this one find the
// disk full. Otherwise, when a close may lose the last write, the stream's length is noted.
bool writeFails(Stream* s) {
    World& w = world();
    const int32_t call = ++w.files.writeCalls;
    const auto& failing = w.scenario.faults.writeFailAt;
    if (std::find(failing.begin(), failing.end(), call) != failing.end()) {
        injectedFault("write to " + windows1250ToUtf8(lastComponent(s->name)) + " finds the disk full", "write call " + std::to_string(call));
        return true;
    }
    // Only a close that loses the last write needs its position; flushing every write would
    // make the host's writes cost more than the plug-in's work.
    if (!w.scenario.faults.closeFail.empty()) {
        std::fflush(s->file);
        s->beforeLastWrite = std::ftell(s->file);
    }
    s->wrote = true;
    return false;
}

// A name without a directory lies in the data directory.
std::string pathOf(const std::string& name) {
    const bool hasDirectory = name.find_first_of("\\/:") != std::string::npos;
    return hasDirectory ? name : world().dataDir + name;
}

// The path as the file system takes it: absolute, without "." and "..", one separator between
// components, no trailing dots or spaces, one case; no spelling of a path escapes the checks.
std::wstring normalised(const std::wstring& given) {
    std::wstring full(32768, L'\0');
    const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(n > 0 && n < full.size() ? n : 0);
    if (full.empty()) full = given;
    std::vector<std::wstring> parts;
    std::wstring part;
    const auto endPart = [&] {
        if (part != L"." && part != L"..")
            while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
        if (part == L"..") {
            if (parts.size() > 1) parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (wchar_t c : full) {
        if (c == L'\\' || c == L'/') endPart();
        else part += c;
    }
    endPart();
    std::wstring out;
    for (const std::wstring& p : parts) out += (out.empty() ? L"" : L"\\") + p;
    CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

std::wstring normalised(const std::string& path) { return normalised(wide(path, CP_ACP)); }

std::wstring inDataDirectory(const wchar_t* name) { return normalised(world().dataDir) + L"\\" + name; }

// The plug-in opens for writing its options file in the data directory, with the temporary
// names it replaces it from and the lock it replaces it under, and the export files under
// EXPORT; nothing else. Its log the host writes for it (52407).
bool mayWrite(const std::string& path) {
    const std::wstring p = normalised(path);
    if (p == inDataDirectory(L"exportwzdorv.dat") || p == inDataDirectory(L"exportwzdorv.lck") ||
        p.rfind(inDataDirectory(L"export\\"), 0) == 0)
        return true;
    const std::wstring beside = inDataDirectory(L"");
    return p.rfind(beside, 0) == 0 && isTemporaryOf(p.substr(beside.size()), L"exportwzdorv.dat");
}

// Whether the scenario's faults deny this workstation writing the file at `path`.
bool writeDenied(const std::string& path) {
    const std::wstring p = normalised(path);
    const auto& denied = world().scenario.faults.deniedFiles;
    return std::any_of(denied.begin(), denied.end(),
                       [&](const std::string& name) { return normalised(dataPath(name)) == p; });
}

// Directories it makes: EXPORT in the data directory and those under it.
bool mayMakeDirectory(const std::string& path) {
    const std::wstring p = normalised(path);
    return p == inDataDirectory(L"export") || p.rfind(inDataDirectory(L"export\\"), 0) == 0;
}

using MakeDirectoryFn = int(__cdecl*)(const char*);
MakeDirectoryFn systemMakeDirectory = nullptr;

// The plug-in's _mkdir, led through the host.
int __cdecl watchedMakeDirectory(const char* path) {
    fileStep("_mkdir", path ? windows1250ToUtf8(path) : "");
    World& w = world();
    if (!path || !mayMakeDirectory(path)) {
        fault(std::string("directory made outside EXPORT: ") + (path ? windows1250ToUtf8(path) : "(null)"), "mkdir");
    } else {
        const bool underData = _strnicmp(path, w.dataDir.c_str(), w.dataDir.size()) == 0;
        const std::string made = windows1250ToUtf8(underData ? path + w.dataDir.size() : path);
        auto& list = w.files.directoriesMade;
        if (std::find(list.begin(), list.end(), made) == list.end()) list.push_back(made);
    }
    return systemMakeDirectory ? systemMakeDirectory(path) : -1;
}

using CreateFileFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CreateFileFn systemCreateFile = nullptr;

// The plug-in's CreateFileA (it claims its temporary names with it), held to the same rule as
// the host's file service: a file it may create lies under EXPORT.
HANDLE WINAPI watchedCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD attributes, HANDLE templateFile) {
    fileStep("CreateFileA", path ? windows1250ToUtf8(path) : "");
    if (disposition != OPEN_EXISTING && (!path || !mayWrite(path)))
        fault(std::string("file created outside EXPORT: ") + (path ? windows1250ToUtf8(path) : "(null)"), "CreateFileA");
    if (path && (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) && writeDenied(path)) {
        injectedFault("CreateFileA of " + windows1250ToUtf8(lastComponent(path)) + " for writing is denied", "CreateFileA");
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = systemCreateFile
                            ? systemCreateFile(path, access, share, security, disposition, attributes, templateFile)
                            : INVALID_HANDLE_VALUE;
    noteOpened(file, path);
    return file;
}

bool isStream(void* stream) {
    return files().streams.count(static_cast<Stream*>(stream)) != 0;
}

}  // namespace

bool isTemporaryOf(const std::wstring& file, const std::wstring& finalName) {
    if (finalName.empty()) return false;
    const std::size_t letters = finalName.size() > 6 ? finalName.size() - 6 : 1;
    if (file.size() != letters + 6 || file[0] != L'~' || _wcsnicmp(file.c_str() + 1, finalName.c_str(), 1) != 0 ||
        _wcsicmp(file.c_str() + 2 + letters, L".tmp") != 0)
        return false;
    return std::all_of(file.begin() + 2, file.begin() + 2 + static_cast<std::ptrdiff_t>(letters),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z'); });
}

// 52534: open a file by name and mode ("rb", "wb", "wt"); the answer is always a handle.
void* Service<52534>::call(const char* name, const char* mode, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t, int32_t) {
    fileStep("52534", name ? windows1250ToUtf8(name) : "");
    auto* handle = new OpenHandle;
    const std::string m = mode ? mode : "";
    if (m != "rb" && m != "wb" && m != "wt") {
        fault("52534 asked for mode \"" + m + "\"", "open");
        return handle;
    }
    if (!name || openFails(name, m)) {
        if (name) injectedFault("open of " + windows1250ToUtf8(lastComponent(name)) + ":" + m + " fails", "open");
        return handle;
    }
    if (m != "rb" && !mayWrite(pathOf(name))) fault("write outside EXPORT: " + windows1250ToUtf8(name), "open");
    if (m != "rb" && writeDenied(pathOf(name))) {
        injectedFault("open of " + windows1250ToUtf8(lastComponent(name)) + ":" + m + " is denied", "open");
        return handle;
    }
    if (std::FILE* file = std::fopen(pathOf(name).c_str(), m.c_str())) {
        auto* stream = new Stream{file, name};
        files().streams.insert(stream);
        handle->stream = stream;
    }
    return handle;
}

// 22562: construct a file holder in the caller's storage, owning the handle.
void Service<22562>::call(void* holder, void* handle) {
    fileStep("22562");
    const HolderLayout layout{holderMark, static_cast<OpenHandle*>(handle)};
    std::memcpy(holder, &layout, sizeof layout);
    files().fileHolders.insert(holder);
}

// 22567: take the stream out of the holder; the caller owns it now.
void* Service<22567>::call(void* holder) {
    fileStep("22567");
    HolderLayout layout;
    std::memcpy(&layout, holder, sizeof layout);
    if (layout.mark != holderMark || !files().fileHolders.count(holder)) {
        fault("22567 given storage that holds no file holder", "take");
        return nullptr;
    }
    Stream* stream = layout.handle ? layout.handle->stream : nullptr;
    if (layout.handle) layout.handle->stream = nullptr;
    return stream;
}

// 22563: destroy the holder; a stream still inside is closed with it.
void Service<22563>::call(void* holder) {
    fileStep("22563");
    FileService& fs = files();
    HolderLayout layout;
    std::memcpy(&layout, holder, sizeof layout);
    if (layout.mark != holderMark || !fs.fileHolders.erase(holder)) {
        fault("22563 given storage that holds no file holder", "destroy holder");
        return;
    }
    if (layout.handle) {
        if (Stream* s = layout.handle->stream) {
            std::fclose(s->file);
            fs.streams.erase(s);
            delete s;
        }
        delete layout.handle;
    }
    std::memset(holder, 0, sizeof layout);
}

// 52307: read itemCount items of itemSize bytes; answers the count read.
int32_t Service<52307>::call(void* data, int32_t itemSize, int32_t itemCount, void* stream) {
    fileStep("52307");
    if (!isStream(stream) || itemSize < 0 || itemCount < 0) {
        fault("52307 given no open stream", "read");
        return 0;
    }
    return static_cast<int32_t>(std::fread(data, static_cast<std::size_t>(itemSize),
                                           static_cast<std::size_t>(itemCount),
                                           static_cast<Stream*>(stream)->file));
}

// 52308: write items; answers the count written.
int32_t Service<52308>::call(const void* data, int32_t itemSize, int32_t itemCount, void* stream) {
    fileStep("52308");
    if (!isStream(stream) || itemSize < 0 || itemCount < 0) {
        fault("52308 given no open stream", "write");
        return 0;
    }
    auto* s = static_cast<Stream*>(stream);
    if (writeFails(s)) return 0;
    return static_cast<int32_t>(std::fwrite(data, static_cast<std::size_t>(itemSize),
                                            static_cast<std::size_t>(itemCount), s->file));
}

// 52305: close a stream; answers 0, or -1 when the scenario's faults make the close lose the
// stream's last write (the file ends one write short).
int32_t Service<52305>::call(void* stream) {
    fileStep("52305");
    FileService& fs = files();
    if (!isStream(stream)) {
        fault("52305 given no open stream", "close");
        return -1;
    }
    auto* s = static_cast<Stream*>(stream);
    const bool fails = closeFails(s->name);
    if (fails) {
        injectedFault("close of " + windows1250ToUtf8(lastComponent(s->name)) + " loses its last write", "close");
        std::fflush(s->file);
        if (s->wrote) _chsize(_fileno(s->file), s->beforeLastWrite);
    }
    const int result = std::fclose(s->file);
    fs.streams.erase(s);
    delete s;
    return fails ? -1 : result;
}

// Answers the characters written, as the C runtime's fprintf; -1 when nothing was written.
int32_t writeFormattedText(void* stream, const char* text) {
    fileStep("52541");
    if (!isStream(stream)) {
        fault("52541 given no open stream", "write");
        return -1;
    }
    auto* s = static_cast<Stream*>(stream);
    if (writeFails(s)) return -1;
    return std::fputs(text, s->file) < 0 ? -1 : static_cast<int32_t>(std::strlen(text));
}

void watchDirectoryCreation(void* plugin) {
    if (void* system = replaceImport(plugin, "msvcrt.dll", "_mkdir", reinterpret_cast<void*>(&watchedMakeDirectory)))
        systemMakeDirectory = reinterpret_cast<MakeDirectoryFn>(system);
    if (void* system = replaceImport(plugin, "kernel32.dll", "CreateFileA", reinterpret_cast<void*>(&watchedCreateFile)))
        systemCreateFile = reinterpret_cast<CreateFileFn>(system);
    watchPluginFileCalls(plugin);
}

namespace {

// Hosts sharing a data directory take turns at its log: Wine appends to a file opened for
// appending only by finding its end and then writing, so two processes appending at once can
// write over each other's line. The turn is a mutex named after the log's normalised path,
// which every host process of the Wine prefix sees; one that died holding it hands it on. The
// wait is a guard against a hung holder (ten minutes), not a bound a loaded machine may reach.
class LogTurn {
public:
    explicit LogTurn(const std::wstring& logPath) {
        const std::wstring name = L"Local\\hostsim-log-" + std::to_wstring(std::hash<std::wstring>{}(logPath));
        mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex_) {
            const DWORD waited = WaitForSingleObject(mutex_, 600000);
            held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    ~LogTurn() {
        if (held_) ReleaseMutex(mutex_);
        if (mutex_) CloseHandle(mutex_);
    }
    LogTurn(const LogTurn&) = delete;
    LogTurn& operator=(const LogTurn&) = delete;

private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};

}  // namespace

// 52407: append the line and CR LF to the named file in the data directory, in one write to
// the file opened for appending only, in the log's turn, so that hosts sharing the data
// directory never write over each other's lines.
void Service<52407>::call(const char* fileName, const char* line) {
    fileStep("52407");
    if (!fileName || !line) return;
    const std::wstring logPath = normalised(pathOf(fileName));
    if (logPath != inDataDirectory(L"exportwzdorv.log"))
        fault("log line written to another file: " + windows1250ToUtf8(fileName), "log");
    const std::string text = std::string(line) + "\r\n";
    const LogTurn turn(logPath);
    HANDLE file = CreateFileA(pathOf(fileName).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// 52016: the data directory, in the host's code page (Mazovia), with a trailing backslash.
const char* Service<52016>::call() { return world().dataDirMazovia.c_str(); }

}  // namespace sim
