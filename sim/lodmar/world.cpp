#include "world.h"

#include "codepage.h"
#include "record_fields.h"
#include "records.h"
#include "scenario.h"
#include "services.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace sim {

namespace {

// The file that marks a folder as a run's outputs (tools/hostsim knows it too).
constexpr const char* outputMark = ".hostsim-run";

// Paths are held in the ANSI code page, as the plug-in and the C runtime take them; a
// std::filesystem::path is made from and turned into one through the system's conversion
// (the standard library's own reads narrow text as Latin-1).
std::filesystem::path fileSystemPath(const std::string& ansi) {
    // The length -1 makes the system convert the terminator too, so the buffer has one place more
    // and n counts it: "abc" gives n = 4 and a path of 3 characters. A failed conversion gives n =
    // 0 and an empty path.
    std::wstring wide(ansi.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return wide;
}

std::string ansiPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // The first call only measures, terminator included. If it fails, one byte is reserved and
    // trimmed below, which leaves an empty string.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::string fullWindowsPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed, which is not below sizeof buffer. In that case, and on failure (0), the path
    // comes back as given.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}

// A placed file's last write time, `seconds` before now (the system's clock, as the plug-in
// reads it).
void setWrittenSecondsAgo(const std::wstring& path, int64_t seconds, const std::string& name) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts steps of 100 nanoseconds, 10,000,000 to a second: an age of 60 takes off
    // 600,000,000. The arithmetic is unsigned, so a negative age wraps round to a time in the
    // future.
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime) -
                           static_cast<uint64_t>(seconds) * 10000000u;
    const FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool dated = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &written);
    // Closed before the throw below, so a failed dating leaves no handle open.
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!dated) throw std::runtime_error("cannot date scenario.files." + name + " in the data directory");
}

// Removes an entry of an output folder; a link is removed as a link, never followed.
void removeEntry(const std::filesystem::path& path) {
    // symlink_status looks at the entry itself; status would report a link to a folder as a
    // folder, and the recursion would empty the link's target.
    const auto status = std::filesystem::symlink_status(path);
    if (std::filesystem::is_directory(status) && !std::filesystem::is_symlink(status))
        for (const auto& entry : std::filesystem::directory_iterator(path)) removeEntry(entry.path());
    // remove takes only an empty folder, so the contents have to go first.
    std::filesystem::remove(path);
}

// What a run writes into its output folder; an unmarked folder holding only these counts as
// a run's outputs too.
bool isRunOutput(const std::filesystem::directory_entry& entry) {
    // The type counts as well as the name: a plain file called data, or a folder called
    // state.json, makes the output folder a foreign one.
    const std::wstring name = entry.path().filename().native();
    if (name == L"data") return entry.is_directory();
    return (name == L"transcript.jsonl" || name == L"state.json" || name == L"steps.json") && entry.is_regular_file();
}

// The run's output folder: made and marked when missing or empty; emptied when it holds an
// earlier run's outputs; refused, with nothing deleted, when it holds anything else.
void prepareOutputFolder(const std::filesystem::path& dir, const std::string& given) {
    std::error_code error;
    if (std::filesystem::exists(dir, error) && !std::filesystem::is_directory(dir, error))
        throw ScenarioError{"--out " + windows1250ToUtf8(given) + ": is not a folder"};
    if (std::filesystem::is_directory(dir, error) && !std::filesystem::exists(dir / outputMark, error)) {
        // This loop looks at every entry before the first removal further down, which is what
        // makes "nothing was deleted" true when it throws.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (!isRunOutput(entry))
                throw ScenarioError{"--out " + windows1250ToUtf8(given) + ": holds files that are not a run's outputs (" +
                                    windows1250ToUtf8(ansiPath(entry.path().filename())) +
                                    "); nothing was deleted: give a new or empty folder, or an earlier run's"};
    }
    std::filesystem::create_directories(dir);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) removeEntry(entry.path());
    // Written after the emptying, which removes an earlier mark along with the rest.
    std::ofstream(dir / outputMark, std::ios::binary)
        << "The outputs of a run of the simulated host: the next run with --out here empties this folder.\n";
}

}  // namespace

namespace {
// A default world exists from static initialisation, so world() has something to refer to before
// the first buildWorld, whose releaseWorld call relies on that.
std::unique_ptr<World> current = std::make_unique<World>();
}  // namespace

World& world() { return *current; }
bool worldExists() { return current != nullptr; }

void RecordBuffer::allocate(std::size_t size) {
    // Everything is filled with the guard pattern and then the middle is zeroed: a size of 100
    // takes 228 bytes, with the record at 64 to 163 and guards on both sides. The storage may
    // move, so a pointer from an earlier data() is stale afterwards.
    storage_.assign(size + 2 * guardSize, guardByte);
    std::memset(storage_.data() + guardSize, 0, size);
    size_ = size;
}

bool RecordBuffer::guardsIntact() const {
    const auto intact = [](const unsigned char* from) {
        return std::all_of(from, from + guardSize, [](unsigned char b) { return b == guardByte; });
    };
    return intact(storage_.data()) && intact(storage_.data() + guardSize + size_);
}

std::string damageOf(const Table& table) {
    const std::string name = "table " + std::to_string(table.number);
    if (!table.record.guardsIntact()) return "bytes outside " + name + "'s record changed";
    // The descriptor is rebuilt as resizeRecord left it: zeros, the reported size and the record's
    // address. The hook field is copied from the live descriptor, so a hook installed there
    // compares equal and any other changed byte shows.
    unsigned char expected[sizeof table.descriptor] = {};
    std::memcpy(expected + descriptorRecordSize, &table.reportedSize, sizeof table.reportedSize);
    const unsigned char* record = table.record.data();
    std::memcpy(expected + descriptorRecord, &record, sizeof record);
    std::memcpy(expected + descriptorRecordHook, table.descriptor + descriptorRecordHook, sizeof(void*));
    if (std::memcmp(expected, table.descriptor, sizeof expected) != 0)
        return name + "'s descriptor changed outside its record-hook field";
    return {};
}

void resizeRecord(Table& table, int32_t size) {
    // A negative size gives an empty buffer while the descriptor still reports the negative
    // number: -1 means 0 bytes and a reported -1.
    table.record.allocate(static_cast<std::size_t>(std::max(size, 0)));
    table.reportedSize = static_cast<int16_t>(size);
    std::memcpy(table.descriptor + descriptorRecordSize, &table.reportedSize, sizeof table.reportedSize);
    // Taken after allocate, which may have moved the buffer; the descriptor would otherwise point
    // at the old one.
    unsigned char* record = table.record.data();
    std::memcpy(table.descriptor + descriptorRecord, &record, sizeof record);
}

nlohmann::ordered_json heldNow() {
    nlohmann::ordered_json held = nlohmann::ordered_json::object();
    for (Held what : heldBetweenSteps) held[nameOf(what)] = countLive(what);
    return held;
}

bool inPlugin(const void* address) {
    HMODULE module = nullptr;
    // The system finds the module that contains the address. The unchanged-refcount flag means no
    // reference is taken, so nothing has to be freed here. An address in no module, such as heap
    // memory, answers false.
    if (!world().plugin ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return false;
    return module == static_cast<HMODULE>(world().plugin);
}

std::optional<Held> heldNamed(const std::string& name) {
    for (const HeldName& h : heldNames)
        if (name == h.name) return h.what;
    return std::nullopt;
}

const char* nameOf(Held what) {
    for (const HeldName& h : heldNames)
        if (h.what == what) return h.name;
    return "";
}

int countLive(Held what) {
    const World& w = world();
    // A new Held value needs a case here and an entry in heldNames; without them it counts as -1
    // and its name is empty.
    switch (what) {
    case Held::dialogBases: return static_cast<int>(w.dialogs.bases.size());
    case Held::memoryBlocks: return static_cast<int>(w.memory.blocks.size());
    case Held::fileHolders: return static_cast<int>(w.files.fileHolders.size());
    case Held::openFiles: return static_cast<int>(w.files.streams.size());
    case Held::browseBlocks: return static_cast<int>(w.store.browses.size());
    case Held::eventBinders: return static_cast<int>(w.dialogs.binders.size());
    case Held::keysLeft: return static_cast<int>(w.keys.size());
    case Held::damagedTables:
        // Nothing is stored about damage: each count compares every table afresh, so a table put
        // back as it was no longer counts.
        return static_cast<int>(std::count_if(w.store.tables.begin(), w.store.tables.end(),
                                              [](const auto& t) { return !damageOf(*t.second).empty(); }));
    }
    return -1;
}

void releaseWorld() {
    World& w = world();
    // Each container is cleared once its contents are given back, so a second call finds nothing
    // to free twice.
    for (Stream* s : w.files.streams) {
        if (s->file) std::fclose(s->file);
        delete s;
    }
    w.files.streams.clear();
    for (void* handle : w.files.lockedFiles) CloseHandle(handle);
    w.files.lockedFiles.clear();
    for (auto& [block, size] : w.memory.blocks) std::free(block);
    w.memory.blocks.clear();
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    if (w.state.freedHandler) VirtualFree(reinterpret_cast<void*>(w.state.freedHandler), 0, MEM_RELEASE);
    w.state.freedHandler = nullptr;
    // Only the file is closed: the text and the flags stay readable until the next open.
    w.transcript.close();
}

std::wstring dataPath(const std::string& relative) {
    auto wide = [](const std::string& text, UINT codePage) {
        std::wstring out(text.size() + 1, L'\0');
        const int n = MultiByteToWideChar(codePage, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
        out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
        return out;
    };
    std::wstring path = wide(world().dataDir, CP_ACP) + wide(relative, CP_UTF8);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

void placeRecord(Table& table, const Record& record) {
    const std::size_t n = std::min(record.size(), table.record.size());
    std::memcpy(table.record.data(), record.data(), n);
    // The rest is zeroed so that nothing of the previous record shows through: 60 bytes placed in
    // a buffer of 80 leave 20 zeros.
    std::memset(table.record.data() + n, 0, table.record.size() - n);
}

Table* findTable(int32_t number) {
    auto it = world().store.tables.find(number);
    // A table marked absent is still found here; the caller has to look at the flag.
    return it == world().store.tables.end() ? nullptr : it->second.get();
}

void fault(const std::string& what, const std::string& when) {
    world().transcript.write({{"event", "fault"}, {"what", what}, {"when", when}});
}

void injectedFault(const std::string& what, const std::string& when) {
    world().transcript.write({{"event", "fault"}, {"what", what}, {"when", when}, {"injected", true}});
}

void endHostProcess(int64_t call) {
    injectedFault("the host process ends", "host call " + std::to_string(call));
    TerminateProcess(GetCurrentProcess(), killedStatus);
    std::abort();  // not reached: TerminateProcess of the own process does not return
}

void scriptError(const std::string& reason) {
    // Transcript::write recognises this exact event name and sets its scriptErrors flag, so the
    // name must stay the same in both places.
    world().transcript.write({{"event", "scriptError"}, {"reason", reason}});
}

void buildWorld(Scenario scenario, const std::string& outDir, const std::string& dataDir) {
    releaseWorld();
    current = std::make_unique<World>();
    World& w = world();
    w.scenario = std::move(scenario);
    w.outDir = outDir;

    const std::filesystem::path out = fileSystemPath(outDir);
    prepareOutputFolder(out, outDir);
    // A data directory of its own is made when missing and never emptied: other hosts may
    // share it.
    const std::filesystem::path data = dataDir.empty() ? out / "data" : fileSystemPath(dataDir);
    std::filesystem::create_directories(data);
    w.dataDir = fullWindowsPath(ansiPath(data));
    if (w.dataDir.empty() || w.dataDir.back() != '\\') w.dataDir += '\\';
    w.transcript.open(ansiPath(out / "transcript.jsonl"));
    if (auto mazovia = utf8ToMazovia(windows1250ToUtf8(w.dataDir))) {
        w.dataDirMazovia = *mazovia;
    } else {
        w.dataDirMazovia = w.dataDir;
        fault("the data directory's name has letters Mazovia cannot hold", "start");
    }

    // Each placed file whole at once: written beside its place, then renamed over it, so a
    // host sharing the directory never reads half of one.
    for (const auto& [name, bytes] : w.scenario.files) {
        const std::filesystem::path path(dataPath(name));
        std::filesystem::create_directories(path.parent_path());
        std::wstring beside = path.wstring() + L".placing." + std::to_wstring(GetCurrentProcessId());
        std::FILE* f = _wfopen(beside.c_str(), L"wb");
        bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f && std::fclose(f) != 0) written = false;
        if (!written || !MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileW(beside.c_str());
            throw std::runtime_error("cannot place scenario.files." + name + " in the data directory");
        }
        if (auto age = w.scenario.fileAges.find(name); age != w.scenario.fileAges.end())
            setWrittenSecondsAgo(path.wstring(), age->second, name);
    }
    // Open in another program as a spreadsheet opens a file with the C runtime's fopen
    // (reading and writing shared, deleting not): others may read and write it, but neither
    // replace, rename nor delete it. A program that shares deleting too lets others do that.
    const auto holdOpen = [&w](const std::vector<std::string>& names, DWORD sharing) {
        for (const std::string& name : names) {
            HANDLE h = CreateFileW(dataPath(name).c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) w.files.lockedFiles.push_back(h);
            else fault("cannot hold " + name + " open", "start");
        }
    };
    holdOpen(w.scenario.faults.lockedFiles, FILE_SHARE_READ | FILE_SHARE_WRITE);
    holdOpen(w.scenario.faults.sharedOpenFiles, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

    const HostConfig& host = w.scenario.host;
    for (const fields::Layout* shape : fields::tables) {
        int32_t size = shape->recordSize;
        auto table = std::make_unique<Table>();
        table->number = shape->number;
        if (auto it = host.recordSizes.find(shape->number); it != host.recordSizes.end()) {
            table->absent = !it->second;  // the host has no such table
            size = it->second.value_or(size);
        }
        resizeRecord(*table, size);  // exactly the size reported: an over-read meets the guard
        w.store.tables[shape->number] = std::move(table);
    }
    // Reserved, never committed: a call through a freed event-hook slot faults at once.
    w.state.freedHandler = reinterpret_cast<EventHandler>(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS));

    w.store.data = buildTableData(w.scenario);
    if (host.previousRecordHook)
        if (Table* t = findTable(45)) {
            w.state.hostRecordHook = &previousRecordHook;
            std::memcpy(t->descriptor + descriptorRecordHook, &w.state.hostRecordHook, sizeof w.state.hostRecordHook);
        }
    w.state.stateWord = host.stateWord;
    w.state.silentFlag = host.silent ? 1 : 0;
    w.state.settings = w.scenario.settings;
}

}  // namespace sim
