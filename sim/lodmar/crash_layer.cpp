// The plug-in's file steps, and a crash layer under them for faults.powerCutAt: what a disk
// holds after a power cut is kept as the run goes, as a durable image of the data directory.
// A file's bytes reach the image when the plug-in flushes it (FlushFileBuffers); a move or a
// delete is pending in its folder until that folder is made durable: by a flush of one of its
// files or a move into it written through (MOVEFILE_WRITE_THROUGH), which settles its pending
// changes in order first, as a file system's journal does. At the cut the data directory is
// made the image: a file never flushed is missing, one written since its last flush is as it
// was then, a pending move or delete is undone. Directories stay as they are.
#include "crash_layer.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "codepage.h"
#include "feature_record.h"
#include "world.h"

namespace sim {

namespace {

// A file by its full path in one letter case (the image's key) and as given.
struct FileName {
    std::wstring key;
    std::wstring path;
};

FileName nameOf(const std::wstring& given) {
    std::wstring full(32768, L'\0');
    const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    full.resize(n > 0 && n < full.size() ? n : 0);
    if (full.empty()) full = given;
    for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    std::wstring key = full;
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return {key, full};
}

std::wstring wideOf(const char* ansi) {
    if (!ansi) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

std::wstring folderOf(const std::wstring& key) {
    const auto slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}

std::optional<std::string> bytesOf(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

struct Change {
    bool move = false;
    FileName from, to;  // a delete names only `from`
};

// What has reached the disk under the data directory, and the changes not yet settled.
struct DurableImage {
    bool active = false;
    std::wstring root;                                         // the data directory's key, with '\'
    std::map<std::wstring, std::pair<std::wstring, std::string>> files;  // key: path as given, bytes
    std::map<std::wstring, std::vector<Change>> pending;       // by folder key
};

DurableImage image;
std::map<HANDLE, std::string> pluginHandles;  // the plug-in's CreateFileA handles, open, by path (Windows-1250)

bool underRoot(const FileName& n) { return image.active && n.key.rfind(image.root, 0) == 0; }

void settle(const Change& c) {
    if (!c.move) {
        image.files.erase(c.from.key);
        return;
    }
    const auto found = image.files.find(c.from.key);
    if (found == image.files.end()) {
        // The moved file never reached the disk: its new name leads to nothing.
        image.files.erase(c.to.key);
        return;
    }
    std::string bytes = std::move(found->second.second);
    image.files.erase(found);
    image.files[c.to.key] = {c.to.path, std::move(bytes)};
}

void settleFolder(const std::wstring& folder) {
    const auto found = image.pending.find(folder);
    if (found == image.pending.end()) return;
    for (const Change& c : found->second) settle(c);
    image.pending.erase(found);
}

// The data directory as the first step finds it is on the disk.
void startImage() {
    image = DurableImage{};
    pluginHandles.clear();
    World& w = world();
    if (!w.scenario.faults.powerCutAt) return;
    image.active = true;
    image.root = nameOf(wideOf(w.dataDir.c_str())).key;
    if (image.root.empty() || image.root.back() != L'\\') image.root += L'\\';
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(wideOf(w.dataDir.c_str()), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const FileName n = nameOf(it->path().wstring());
        if (auto bytes = bytesOf(n.path)) image.files[n.key] = {n.path, std::move(*bytes)};
    }
}

void flushed(const std::wstring& path) {
    const FileName n = nameOf(path);
    if (!underRoot(n)) return;
    settleFolder(folderOf(n.key));
    if (auto bytes = bytesOf(n.path)) image.files[n.key] = {n.path, std::move(*bytes)};
}

// The data directory made the durable image; whatever holds its files open let go first, as
// the machine's end lets go of them.
void cutPower() {
    World& w = world();
    for (const auto& [handle, path] : pluginHandles) CloseHandle(handle);
    pluginHandles.clear();
    for (Stream* s : w.files.streams)
        if (s->file) std::fclose(s->file);
    w.files.streams.clear();
    for (void* handle : w.files.lockedFiles) CloseHandle(handle);
    w.files.lockedFiles.clear();
    std::error_code error;
    std::vector<std::wstring> lost;
    for (auto it = std::filesystem::recursive_directory_iterator(wideOf(w.dataDir.c_str()), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const FileName n = nameOf(it->path().wstring());
        if (!image.files.count(n.key)) lost.push_back(n.path);
    }
    for (const std::wstring& path : lost) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    for (const auto& [key, file] : image.files) {
        const auto& [path, bytes] = file;
        if (bytesOf(path) == bytes) continue;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                                     static_cast<std::streamsize>(bytes.size()));
    }
}

[[noreturn]] void endProcess(int64_t step, const char* what, const std::string& detail, bool powerCut) {
    World& w = world();
    w.transcript.write({{"event", "killed"},
                        {"fileStep", step},
                        {"at", detail.empty() ? std::string(what) : std::string(what) + " " + detail},
                        {"powerCut", powerCut}});
    if (powerCut) cutPower();
    TerminateProcess(GetCurrentProcess(), killedExitStatus);
    ExitProcess(killedExitStatus);
}

using MoveFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
using DeleteFn = BOOL(WINAPI*)(LPCSTR);
using FlushFn = BOOL(WINAPI*)(HANDLE);
using WriteFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using CloseFn = BOOL(WINAPI*)(HANDLE);
MoveFn systemMove = nullptr;
DeleteFn systemDelete = nullptr;
FlushFn systemFlush = nullptr;
WriteFn systemWrite = nullptr;
CloseFn systemClose = nullptr;

std::string shown(const char* ansi) { return ansi ? windows1250ToUtf8(ansi) : "(null)"; }

BOOL WINAPI watchedMove(LPCSTR from, LPCSTR to, DWORD flags) {
    fileStep("MoveFileExA", shown(from) + " -> " + shown(to));
    const BOOL moved = systemMove ? systemMove(from, to, flags) : FALSE;
    if (moved && from && to) {
        const FileName f = nameOf(wideOf(from)), t = nameOf(wideOf(to));
        if (underRoot(t)) {
            const Change c{true, f, t};
            if (flags & MOVEFILE_WRITE_THROUGH) {
                settleFolder(folderOf(t.key));
                settle(c);
            } else {
                image.pending[folderOf(t.key)].push_back(c);
            }
        }
    }
    return moved;
}

BOOL WINAPI watchedDelete(LPCSTR path) {
    fileStep("DeleteFileA", shown(path));
    const BOOL deleted = systemDelete ? systemDelete(path) : FALSE;
    if (deleted && path) {
        const FileName n = nameOf(wideOf(path));
        if (underRoot(n)) image.pending[folderOf(n.key)].push_back({false, n, {}});
    }
    return deleted;
}

BOOL WINAPI watchedFlush(HANDLE file) {
    const auto known = pluginHandles.find(file);
    fileStep("FlushFileBuffers", known != pluginHandles.end() ? windows1250ToUtf8(known->second) : "");
    const BOOL done = systemFlush ? systemFlush(file) : FALSE;
    if (done && known != pluginHandles.end()) flushed(wideOf(known->second.c_str()));
    return done;
}

BOOL WINAPI watchedWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    const auto known = pluginHandles.find(file);
    if (known != pluginHandles.end()) fileStep("WriteFile", windows1250ToUtf8(known->second));
    return systemWrite ? systemWrite(file, data, size, written, overlapped) : FALSE;
}

BOOL WINAPI watchedClose(HANDLE handle) {
    pluginHandles.erase(handle);
    return systemClose ? systemClose(handle) : FALSE;
}

}  // namespace

void fileStep(const char* what, const std::string& detail) {
    World& w = world();
    const int64_t step = ++w.files.fileSteps;
    if (step == 1) startImage();
    const Faults& f = w.scenario.faults;
    if (f.killAt && step == *f.killAt) endProcess(step, what, detail, false);
    if (f.powerCutAt && step == *f.powerCutAt) endProcess(step, what, detail, true);
}

void noteOpened(void* handle, const char* path) {
    if (handle != INVALID_HANDLE_VALUE && path) pluginHandles[handle] = path;
}

void watchPluginFileCalls(void* plugin) {
    if (void* f = replaceImport(plugin, "kernel32.dll", "MoveFileExA", reinterpret_cast<void*>(&watchedMove)))
        systemMove = reinterpret_cast<MoveFn>(f);
    if (void* f = replaceImport(plugin, "kernel32.dll", "DeleteFileA", reinterpret_cast<void*>(&watchedDelete)))
        systemDelete = reinterpret_cast<DeleteFn>(f);
    if (void* f = replaceImport(plugin, "kernel32.dll", "FlushFileBuffers", reinterpret_cast<void*>(&watchedFlush)))
        systemFlush = reinterpret_cast<FlushFn>(f);
    if (void* f = replaceImport(plugin, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(&watchedWrite)))
        systemWrite = reinterpret_cast<WriteFn>(f);
    if (void* f = replaceImport(plugin, "kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&watchedClose)))
        systemClose = reinterpret_cast<CloseFn>(f);
}

}  // namespace sim
