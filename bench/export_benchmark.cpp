// Export benchmark: the shipped scans, matching and writers on generated payers, each world in a
// process of its own (a fresh host and address space; a world that cannot run says why and
// gives no figures).
//
// Worlds: the benchmark's (WZ documents of 10 lines, every one linked in the month exported)
// with N lines and twice as many; a payer's history of 12 and 24 months (200 documents of 10
// lines a month, as many again of another counterparty, 20 invoices a month linking the month's
// documents; the last month exported); 20,000 lines in documents of five; 800,000 lines for the
// memory alone, and 2,000, 20,000, 200,000, 205,000 and 820,000 beside it; N lines with every
// host block above 35 MB refused. Per exported line it prints the table reads (52278, 52279,
// 52352, 52412, 50904), all host calls and the host memory held at most (state.json's
// memoryPeak), against the rows and against one copy of every work list's entries; the share of the
// run's time the simulated host takes; on the benchmark's world what the shipped run saves,
// measured by the benchmark's own code on the shipped run's lists: a look-up of each row's own
// in place of the collection's one per key, and the matching by plain nested loops (whose
// matches and summary must be the shipped ones); and whether every world wrote the same files.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/nested_matching.h"
#include "client/run_scenario.h"
#include "export/export_run.h"
#include "export/invoice_matching.h"
#include "export/summary_index.h"
#include "host/host.h"
#include "host/binding.h"
#include "host/module_state.h"
#include "lodmar/control.h"
#include "plugin/attach.h"
#include "plugin/load_state.h"
#include "report/report_object.h"

namespace {

using Clock = std::chrono::steady_clock;
using report::CExportWZDorv;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Appends each piece to the text.
template <class... Pieces>
void append(std::string& s, const Pieces&... pieces) {
    auto one = [&s](const auto& p) {
        if constexpr (std::is_arithmetic_v<std::decay_t<decltype(p)>>) s += std::to_string(p);
        else s += p;
    };
    (one(pieces), ...);
}

void appendHead(std::string& s) {
    append(s, R"({"counterparties": [{"id": 501, "symbol": "DORV", "name": "Dorv", "place": "Płock"},)",
           R"({"id": 502, "symbol": "INNY", "name": "Inny", "place": "Radom"}],)",
           R"("warehouses": [{"number": 1, "name": "MAGAZYN"}], "stock": [)");
    for (int a = 1; a <= 1000; ++a)
        append(s, a > 1 ? "," : "", R"({"article": )", a, R"(, "warehouse": 1, "index": "IDX-)", a, "\"}");
    append(s, R"(], "documents": [)");
}

struct Generator {
    std::string s;
    int key = 10;
    bool first = true;
    unsigned seed = 12345;
    unsigned random() { return (seed = seed * 1103515245u + 12345u) >> 8; }

    // A WZ document of `lines` lines; answers its key.
    int wz(int counterparty, int number, int lines) {
        const int k = key++;
        append(s, first ? "" : ",", R"({"key": )", k, R"(, "key2": 1, "type": "WZ", "number": "WZ/)", number,
               R"(/16", "counterparty": )", counterparty, R"(, "lines": [)");
        first = false;
        for (int l = 0; l < lines; ++l) {
            const unsigned article = 1 + random() % 1000;
            const unsigned price = 10000 * (1 + random() % 5);
            append(s, l ? "," : "", R"({"article": )", article,
                   R"(, "name": "Towar", "quantity": 1000, "warehouse": 1, "value176": )", price,
                   R"(, "price192": )", price, "}");
        }
        append(s, "]}");
        return k;
    }
    // An invoice of the payer dated `date` linking the documents of these keys.
    void invoice(int number, const char* date, const std::vector<int>& wzKeys) {
        append(s, first ? "" : ",", R"({"key": )", key++, R"(, "key2": 1, "type": "FV", "number": "FV/)", number,
               R"(/16", "invoiceNumber": "FV/)", number, R"(/16", "date": ")", date,
               R"(", "counterparty": 501, "links": [)");
        first = false;
        for (std::size_t k = 0; k < wzKeys.size(); ++k)
            append(s, k ? "," : "", R"({"kind": 4, "note": "Nr zam.:Z)", wzKeys[k], R"(;", "wzKey": )", wzKeys[k],
                   R"(, "wzKey2": 1})");
        append(s, "]}");
    }
    std::string done() {
        append(s, "]}");
        return std::move(s);
    }
};

// The month exported: every WZ document of the payer, documents of `perDocument` lines, ten
// link lines an invoice.
std::string monthWorld(int lines, int perDocument) {
    Generator g;
    g.s.reserve(static_cast<std::size_t>(lines) * 140);
    appendHead(g.s);
    std::vector<int> keys;
    for (int d = 0; d < lines / perDocument; ++d) keys.push_back(g.wz(501, d, perDocument));
    for (std::size_t i = 0; i * 10 < keys.size(); ++i)
        g.invoice(static_cast<int>(i), "2016-05-10",
                  std::vector<int>(keys.begin() + static_cast<std::ptrdiff_t>(i * 10),
                                   keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), i * 10 + 10))));
    return g.done();
}

// `months` months up to May 2016 of equal volume, each invoiced in its own month. The month
// exported has the same keys, numbers and lines however long the history.
std::string historyWorld(int months) {
    Generator g;
    g.s.reserve(static_cast<std::size_t>(months) * 4000 * 140);
    appendHead(g.s);
    for (int back = months - 1; back >= 0; --back) {
        const int monthIndex = 2016 * 12 + 4 - back;  // May 2016 last
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-10", monthIndex / 12, monthIndex % 12 + 1);
        g.key = 10 + back * 1000;
        g.seed = 12345u + static_cast<unsigned>(back);
        std::vector<int> keys;
        for (int d = 0; d < 200; ++d) {
            keys.push_back(g.wz(501, back * 1000 + 2 * d, 10));
            g.wz(502, back * 1000 + 2 * d + 1, 10);
        }
        for (int i = 0; i < 20; ++i)
            g.invoice(back * 100 + i, date, std::vector<int>(keys.begin() + i * 10, keys.begin() + i * 10 + 10));
    }
    return g.done();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The host's count of the plug-in's calls of one host function so far; 0: of all of them.
long long (*callCount)(int ordinal) = nullptr;

long long tableReads() {
    return callCount(52278) + callCount(52279) + callCount(52352) + callCount(52412) + callCount(50904);
}

// The calls of the collection's look-ups: the delivery place (52260, 52352) and the article's
// stock record (52266, 52265, 52412).
long long lookupCalls() {
    return callCount(52260) + callCount(52352) + callCount(52266) + callCount(52265) + callCount(52412);
}

// Where the main thread is, sampled every millisecond: in the simulated host (LODMAR, or the C
// runtime called from it) or elsewhere. A sample outside both modules goes to the module of the
// first return address on its stack.
class HostShare {
public:
    explicit HostShare(HMODULE lodmar) : host_(rangeOf(lodmar)), own_(rangeOf(GetModuleHandleA(nullptr))) {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread_, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    ~HostShare() { CloseHandle(thread_); }
    void start() {
        stop_ = false;
        sampler_ = std::thread([this] { sample(); });
    }
    void finish() {
        stop_ = true;
        sampler_.join();
    }
    double share() const { return inHost_ + inOwn_ ? static_cast<double>(inHost_) / (inHost_ + inOwn_) : 0; }

private:
    struct Range {
        uintptr_t begin, end;
        bool holds(uintptr_t a) const { return a >= begin && a < end; }
    };
    static Range rangeOf(HMODULE m) {
        const auto base = reinterpret_cast<uintptr_t>(m);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        return {base, base + nt->OptionalHeader.SizeOfImage};
    }
    void sample() {
        while (!stop_) {
            Sleep(1);
            if (SuspendThread(thread_) == static_cast<DWORD>(-1)) continue;
            CONTEXT c{};
            c.ContextFlags = CONTEXT_CONTROL;
            if (GetThreadContext(thread_, &c)) classify(c.Eip, c.Esp);
            ResumeThread(thread_);
        }
    }
    void classify(uintptr_t ip, uintptr_t sp) {
        for (int i = 0; i < 4096; ++i) {
            if (host_.holds(ip)) {
                ++inHost_;
                return;
            }
            if (own_.holds(ip)) {
                ++inOwn_;
                return;
            }
            MEMORY_BASIC_INFORMATION m{};
            if (!VirtualQuery(reinterpret_cast<void*>(sp), &m, sizeof m) || m.State != MEM_COMMIT) return;
            if (sp + 4 > reinterpret_cast<uintptr_t>(m.BaseAddress) + m.RegionSize) return;
            ip = *reinterpret_cast<const uint32_t*>(sp);
            sp += 4;
        }
    }
    Range host_, own_;
    HANDLE thread_ = nullptr;
    std::thread sampler_;
    std::atomic<bool> stop_{false};
    long long inHost_ = 0, inOwn_ = 0;
};

struct Measured {
    bool wrote = false;  // the run answered success and wrote both files
    double whole = 0;
    int32_t lines = 0;   // exported WZ lines: the detail file's rows
    long long reads = 0, lookups = 0, hostCalls = 0, lookupCalls = 0;
    long long entryBytes = 0;  // one copy of the entries of every work list after the matching
    std::string files;
};

template <class List>
long long entryBytes(const List& list) {
    return static_cast<long long>(list.count()) * static_cast<long long>(sizeof(*list.begin()));
}

// What the benchmark measures beside the shipped run, with its own code on the lists of one:
// the look-ups a run without the collection's one per key would make (one of each row's own),
// and the matching by plain nested loops against the shipped matching run again.
struct Comparisons {
    bool nestedWanted = false;  // the nested loops too
    bool done = false;
    long long rowLookups = 0, rowLookupCalls = 0;
    double rowLookupSeconds = 0;
    double indexedSeconds = 0, nestedSeconds = 0;
    bool sameMatches = false;
};

// A look-up of each row's own, as the collection makes one for a place or an article it has
// not met: every document of the benchmark's world is the payer's without a recipient, and
// every article "IDX-<number>" has its stock record in warehouse 1.
void lookUpEveryRow(const report::WorkLists& lists, Comparisons& c) {
    const long long lookups = callCount(52352) + callCount(52412), calls = lookupCalls();
    const auto start = Clock::now();
    for (const report::ExportRow& row : lists.rows) {
        *host::counterpartyKey() = 501;
        host::findCounterparty(-1);
        *host::stockArticleKey() = std::atoi(row.articleIndex + 4);
        *host::stockWarehouseKey() = 1;
        host::findStock(-1, 0);
    }
    c.rowLookupSeconds = secondsSince(start);
    c.rowLookups = callCount(52352) + callCount(52412) - lookups;
    c.rowLookupCalls = lookupCalls() - calls;
}

bool sameAsShipped(const nested::Matching& n, const report::WorkLists& lists) {
    if (static_cast<int32_t>(n.matched.size()) != lists.matched.count() ||
        static_cast<int32_t>(n.summary.size()) != lists.summary.count())
        return false;
    for (int32_t i = 0; i < lists.matched.count(); ++i)
        if (n.matched[i].row != lists.matched[i].row || n.matched[i].link != lists.matched[i].link) return false;
    for (int32_t i = 0; i < lists.summary.count(); ++i)
        if (std::memcmp(&n.summary[i], &lists.summary[i], sizeof(report::SummaryLine)) != 0) return false;
    return true;
}

// The shipped matching once more on the run's lists, timed alone, then the nested loops.
void compareMatching(report::CExportWZDorv& r, Comparisons& c) {
    r.lists.matched.release();
    r.lists.summary.release();
    auto start = Clock::now();
    const bool matched = exporting::matchInvoices(r.lists, r.messages()) == exporting::ScanResult::done;
    c.indexedSeconds = secondsSince(start);
    if (!c.nestedWanted) return;
    start = Clock::now();
    const nested::Matching nestedLists = nested::match(r.lists);
    c.nestedSeconds = secondsSince(start);
    c.sameMatches = matched && sameAsShipped(nestedLists, r.lists);
}

// The shipped run on the benchmark's payer, warehouse and month; with `comparisons`, the
// benchmark's own measurements on its lists after it.
Measured runExport(const std::string& outDir, Comparisons* comparisons = nullptr) {
    Measured m;
    const long long reads = tableReads(), lookups = callCount(52352) + callCount(52412), all = callCount(0),
                    lookupCallsBefore = lookupCalls();
    const std::string detail = outDir + "\\data\\EXPORT\\MAGAZYN\\1605.csv", summary = outDir + "\\data\\EXPORT\\MAGAZYN\\r1605.csv";
    DeleteFileA(detail.c_str());
    DeleteFileA(summary.c_str());
    const auto start = Clock::now();
    {
        CExportWZDorv r(0);
        if (r.openTables() == report::TablesOpened::all) {
            r.options.runCounterparty = 501;
            r.options.sourceWarehouse = 1;
            std::memcpy(r.options.periodFrom, "16.05.01", 9);
            std::memcpy(r.options.periodTo, "16.05.31", 9);
            m.wrote = exporting::exportPeriod(r) == exporting::PeriodExport::filesWritten;
            const report::WorkLists& l = r.lists;
            m.lines = l.matched.count();
            m.entryBytes = entryBytes(l.links) + entryBytes(l.documents) + entryBytes(l.rows) + entryBytes(l.matched) +
                           entryBytes(l.summary);
            m.whole = secondsSince(start);
            m.reads = tableReads() - reads;
            m.lookups = callCount(52352) + callCount(52412) - lookups;
            m.hostCalls = callCount(0) - all;
            m.lookupCalls = lookupCalls() - lookupCallsBefore;
            if (comparisons && m.wrote) {
                lookUpEveryRow(l, *comparisons);
                compareMatching(r, *comparisons);
                comparisons->done = true;
            }
        }
    }
    m.files = readAll(detail) + readAll(summary);
    m.wrote = m.wrote && !m.files.empty();
    return m;
}

HMODULE openHost(std::string scenario, const std::string& outDir) {
    HMODULE lodmar = LoadLibraryA((simclient::programDirectory() + "LODMAR.dll").c_str());
    auto open = reinterpret_cast<decltype(&hostsim_open)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_open")));
    char error[512] = {};
    if (!open || open(scenario.c_str(), outDir.c_str(), error, sizeof error) != 0) {
        std::printf("result failed=\"cannot open the host: %s\"\n", error);
        std::exit(1);
    }
    plugin::resetLoadState();
    callCount = reinterpret_cast<decltype(&hostsim_callCount)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_callCount")));
    if (!callCount) {
        std::printf("result failed=\"the host does not count its calls (no hostsim_callCount)\"\n");
        std::exit(1);
    }
    plugin::onProcessAttach(GetModuleHandleA(nullptr));
    host::bindHostFunctions(lodmar);
    return lodmar;
}

// The host's state.json's memoryPeak: the most any run in this process held.
long long closeHost(HMODULE lodmar, const std::string& outDir) {
    auto close = reinterpret_cast<decltype(&hostsim_close)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_close")));
    close();
    FreeLibrary(lodmar);
    const auto state = nlohmann::json::parse(readAll(outDir + "\\state.json"), nullptr, false);
    return state.is_object() && state.contains("memoryPeak") ? state["memoryPeak"].get<long long>() : -1;
}

std::size_t hashOf(const std::string& s) { return std::hash<std::string>{}(s); }

void print(const char* variant, const Measured& m) {
    std::printf("result variant=%s wrote=%d whole=%.4f lines=%d reads=%lld lookups=%lld calls=%lld lookupCalls=%lld "
                "entryBytes=%lld bytes=%zu hash=%zu\n",
                variant, m.wrote ? 1 : 0, m.whole, m.lines, m.reads, m.lookups, m.hostCalls, m.lookupCalls, m.entryBytes,
                m.files.size(), hashOf(m.files));
}

// The faster of `times` runs; the counts and files are the same in every run.
Measured bestOf(int times, const std::string& outDir, HostShare* share = nullptr) {
    Measured best;
    for (int i = 0; i < times; ++i) {
        if (share) share->start();
        Measured m = runExport(outDir);
        if (share) share->finish();
        if (i == 0 || m.whole < best.whole) best = std::move(m);
    }
    return best;
}

// The most a block of the host's memory may hold in the world "limited": below the rows of its
// lines, above a chunk of a work list.
constexpr long long limitedBlockBytes = 35LL * 1000 * 1000;

// A world's scenario with the host refusing every block larger than `bytes`.
std::string withBlockLimit(const std::string& scenario, long long bytes) {
    return "{\"faults\": {\"resizeLimitBytes\": " + std::to_string(bytes) + "}, " + scenario.substr(1);
}

// One world in this process: prints a result line per variant and one with the memory peak.
int runWorld(const std::string& world, int size) {
    const std::string outDir = "bench-" + world + "-" + std::to_string(size);
    std::string scenario = world == "history"   ? historyWorld(size)
                           : world == "fives"   ? monthWorld(size, 5)
                           : world == "limited" ? withBlockLimit(monthWorld(size, 10), limitedBlockBytes)
                                                : monthWorld(size, 10);
    HMODULE host = openHost(std::move(scenario), outDir);
    if (world == "month") {
        print("shipped", bestOf(5, outDir));
        // Sampled apart: stopping the thread to look at it slows the run it looks at.
        HostShare share(host);
        bestOf(2, outDir, &share);
        std::printf("result hostShare=%.3f\n", share.share());
        // The look-ups a row each, the best of five; the nested matching once, and only while
        // its square stays affordable.
        Comparisons best;
        for (int i = 0; i < 5; ++i) {
            Comparisons c;
            c.nestedWanted = i == 0 && size <= 200000;
            runExport(outDir, &c);
            if (!c.done) break;
            if (i == 0) {
                best = c;
                continue;
            }
            best.rowLookupSeconds = std::min(best.rowLookupSeconds, c.rowLookupSeconds);
            best.indexedSeconds = std::min(best.indexedSeconds, c.indexedSeconds);
        }
        std::printf("result compared=%d rowLookups=%lld rowLookupCalls=%lld rowLookupSeconds=%.4f indexed=%.4f "
                    "nested=%.4f nestedRun=%d sameMatches=%d\n",
                    best.done ? 1 : 0, best.rowLookups, best.rowLookupCalls, best.rowLookupSeconds, best.indexedSeconds,
                    best.nestedSeconds, best.nestedWanted ? 1 : 0, best.sameMatches ? 1 : 0);
    } else {
        print("shipped", bestOf(world == "big" || world == "memory" ? 1 : 3, outDir));
    }
    std::printf("result memoryPeak=%lld\n", closeHost(host, outDir));
    return 0;
}

// What a world's process printed: its result lines as key=value pairs, per variant.
struct WorldResult {
    std::string failure;  // empty when it ran
    std::map<std::string, std::map<std::string, std::string>> variants;
    std::map<std::string, std::string> facts;

    bool wrote(const std::string& v) const {
        auto it = variants.find(v);
        return it != variants.end() && it->second.at("wrote") == "1";
    }
    double number(const std::string& v, const std::string& key) const { return std::stod(variants.at(v).at(key)); }
    double perLine(const std::string& v, const std::string& key) const {
        return number(v, key) / std::max(1.0, number(v, "lines"));
    }
};

WorldResult runInProcess(const std::string& world, int size) {
    WorldResult result;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command;
    append(command, "\"", self, "\" --world ", world, " ", size);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        result.failure = "cannot start " + command;
        return result;
    }
    CloseHandle(writeEnd);
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("result ")) continue;
        std::map<std::string, std::string> pairs;
        std::istringstream words(line.substr(7));
        for (std::string word; words >> word;) {
            const auto eq = word.find('=');
            if (eq != std::string::npos) pairs[word.substr(0, eq)] = word.substr(eq + 1);
        }
        if (line.find("failed=") != std::string::npos) result.failure = line.substr(line.find("failed=") + 7);
        else if (pairs.count("variant")) result.variants[pairs["variant"]] = pairs;
        else result.facts.insert(pairs.begin(), pairs.end());
    }
    if (result.failure.empty() && (exitCode != 0 || !result.facts.count("memoryPeak")))
        result.failure = "the process ended with status " + std::to_string(exitCode) +
                         " before its figures (out of memory in the 32-bit process?)";
    return result;
}

// "did not run: why", "did not write its files", or nothing when the variant's figures count.
bool usable(const WorldResult& w, const std::string& variant, const char* name) {
    if (!w.failure.empty()) {
        std::printf("  %s did not run: %s\n", name, w.failure.c_str());
        return false;
    }
    if (!w.wrote(variant)) {
        std::printf("  %s: the run did not write its files; no figures\n", name);
        return false;
    }
    return true;
}

}  // namespace

#ifdef EXPORTWZDORV_TRACE
// The trace build's cost: the same export untraced and traced (the trace lands beside the
// program), per exported line.
int traceCost(int lines) {
    const std::string outDir = "bench-out-trace";
    std::printf("trace cost: %d WZ lines, %d link lines\n", lines, lines / 10);
    HMODULE host = openHost(monthWorld(lines, 10), outDir);
    Measured plain, traced;
    uint64_t bytes = 0;
    for (int i = 0; i < 3; ++i) {
        host::trace::setEnabled(false);
        Measured a = runExport(outDir);
        host::trace::setEnabled(true);
        const uint64_t before = host::trace::bytesWritten();
        Measured b = runExport(outDir);
        bytes = host::trace::bytesWritten() - before;
        if (i == 0 || a.whole < plain.whole) plain = std::move(a);
        if (i == 0 || b.whole < traced.whole) traced = std::move(b);
    }
    closeHost(host, outDir);
    if (!plain.wrote || !traced.wrote) {
        std::printf("trace cost: the export did not write its files; no figures\n");
        return 1;
    }
    const double perLine = plain.lines ? 1e6 / plain.lines : 0;
    std::printf("per exported WZ line (%d lines)      untraced     traced\n", plain.lines);
    std::printf("  time                           %9.2f us %9.2f us  (%.2fx)\n", plain.whole * perLine,
                traced.whole * perLine, traced.whole / plain.whole);
    std::printf("  trace bytes                               %9.0f\n",
                plain.lines ? static_cast<double>(bytes) / plain.lines : 0.0);
    std::printf("  host calls                     %9.3f\n", plain.lines ? static_cast<double>(plain.hostCalls) / plain.lines : 0.0);
    const bool same = plain.files == traced.files;
    std::printf("files identical traced and untraced: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
#endif

int main(int argc, char** argv) {
#ifdef EXPORTWZDORV_TRACE
    return traceCost(argc > 1 ? std::atoi(argv[1]) : 20000);
#endif
    if (argc == 4 && std::strcmp(argv[1], "--world") == 0) return runWorld(argv[2], std::atoi(argv[3]));
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    std::printf("export benchmark: the benchmark's world of %d WZ lines (documents of 10, all linked) and twice as many;\n"
                "history worlds of 12 and 24 months (2,000 lines exported); 20,000 lines in documents of five; 800,000 lines\n",
                lines);
    std::fflush(stdout);

    const WorldResult single = runInProcess("month", lines), doubled = runInProcess("month", 2 * lines);
    const WorldResult h12 = runInProcess("history", 12), h24 = runInProcess("history", 24);
    const WorldResult fives = runInProcess("fives", 20000), big = runInProcess("big", 800000);
    const WorldResult limited = runInProcess("limited", lines);
    // The host memory a line at small counts, and just below and just past a list's former
    // doubling points.
    std::vector<std::pair<int, WorldResult>> memory;
    for (int n : {2000, 20000, 200000, 205000, 800000, 820000})
        memory.emplace_back(n, n == 800000 ? big : runInProcess("memory", n));
    bool same = true;

    // What the shipped run saves, from the benchmark's own measurements on its lists: "a look-up
    // a row" is the shipped run with its look-ups replaced by one of each row's own.
    auto compared = [](const WorldResult& w) { return w.failure.empty() && w.facts.count("compared") && w.facts.at("compared") == "1"; };
    auto fact = [](const WorldResult& w, const char* key) { return std::stod(w.facts.at(key)); };
    // The figure of the shipped run with its look-ups replaced by the rows' own.
    auto perRow = [&](const WorldResult& w, const char* key, const char* shippedPart, const char* rowPart) {
        return w.number("shipped", key) - (shippedPart ? w.number("shipped", shippedPart) : 0) + fact(w, rowPart);
    };
    std::printf("\nthe benchmark's world            look-ups once     a look-up a row (timed apart by the benchmark)\n");
    if (usable(single, "shipped", "the single input") && compared(single)) {
        const double singleWhole = perRow(single, "whole", nullptr, "rowLookupSeconds");
        std::printf("whole export                   %9.3f s       %9.3f s\n", single.number("shipped", "whole"), singleWhole);
        if (usable(doubled, "shipped", "the doubled input") && compared(doubled)) {
            const double doubledWhole = perRow(doubled, "whole", nullptr, "rowLookupSeconds");
            std::printf("doubled input, whole           %9.3f s       %9.3f s\n", doubled.number("shipped", "whole"),
                        doubledWhole);
            std::printf("  the single input's time      %9.2fx        %9.2fx   (linear is 2.00x)\n",
                        doubled.number("shipped", "whole") / single.number("shipped", "whole"), doubledWhole / singleWhole);
        }
        const double exported = std::max(1.0, single.number("shipped", "lines"));
        std::printf("per exported WZ line (%s lines):\n", single.variants.at("shipped").at("lines").c_str());
        std::printf("  table look-ups (52352, 52412) %9.3f         %9.3f\n", single.perLine("shipped", "lookups"),
                    fact(single, "rowLookups") / exported);
        std::printf("  table reads                   %9.3f         %9.3f\n", single.perLine("shipped", "reads"),
                    perRow(single, "reads", "lookups", "rowLookups") / exported);
        std::printf("  all host calls                %9.3f         %9.3f\n", single.perLine("shipped", "calls"),
                    perRow(single, "calls", "lookupCalls", "rowLookupCalls") / exported);
        std::printf("  host memory at most           %9.1f bytes\n",
                    std::stod(single.facts.at("memoryPeak")) / std::max(1.0, single.number("shipped", "lines")));
        std::printf("the simulated host's share of the run's time: %.0f%%\n", 100 * std::stod(single.facts.at("hostShare")));
        if (single.facts.at("nestedRun") == "1") {
            std::printf("\nmatching alone (the shipped run's lists)  indexed     nested loops (the benchmark's)\n");
            std::printf("time                           %9.3f s %9.3f s %9.1fx\n", fact(single, "indexed"),
                        fact(single, "nested"), fact(single, "nested") / std::max(1e-9, fact(single, "indexed")));
            std::printf("the same matches and summary: %s\n", single.facts.at("sameMatches") == "1" ? "yes" : "NO");
            same = same && single.facts.at("sameMatches") == "1";
        }
    } else if (usable(single, "shipped", "the single input")) {
        std::printf("  the benchmark's comparisons did not run\n");
    }

    std::printf("\nper exported line                 table reads   host calls   host memory at most\n");
    for (const auto& [name, w] : std::vector<std::pair<const char*, const WorldResult*>>{
             {"history, 12 months", &h12}, {"history, 24 months", &h24}, {"20,000 lines, documents of 5", &fives},
             {"800,000 lines", &big}}) {
        if (!usable(*w, "shipped", name)) continue;
        const double peak = std::stod(w->facts.at("memoryPeak"));
        std::printf("%-30s %12.2f %12.2f %12.1f bytes (%.1f MB in all, %s lines)\n", name, w->perLine("shipped", "reads"),
                    w->perLine("shipped", "calls"), peak / std::max(1.0, w->number("shipped", "lines")), peak / 1e6,
                    w->variants.at("shipped").at("lines").c_str());
    }
    if (usable(h12, "shipped", "12 months") && usable(h24, "shipped", "24 months")) {
        std::printf("from 12 to 24 months: table reads %.2fx, host memory at most %.2fx\n",
                    h24.number("shipped", "reads") / h12.number("shipped", "reads"),
                    std::stod(h24.facts.at("memoryPeak")) / std::stod(h12.facts.at("memoryPeak")));
        same = same && h12.variants.at("shipped").at("hash") == h24.variants.at("shipped").at("hash");
    }

    std::printf("\nhost memory at most, per exported line (the rows alone: %zu bytes a line)\n", sizeof(report::ExportRow));
    for (const auto& [n, w] : memory) {
        const std::string name = std::to_string(n) + " lines";
        if (!usable(w, "shipped", name.c_str())) continue;
        const double peak = std::stod(w.facts.at("memoryPeak"));
        const double perLine = peak / std::max(1.0, w.number("shipped", "lines"));
        std::printf("%-14s %9.1f bytes (%.1f MB in all, %.3fx the rows, %.3fx one copy of every list's entries)\n",
                    name.c_str(), perLine, peak / 1e6, perLine / static_cast<double>(sizeof(report::ExportRow)),
                    peak / std::max(1.0, w.number("shipped", "entryBytes")));
    }

    std::printf("\nthe benchmark's world with every host block above %lld MB refused\n", limitedBlockBytes / 1000000);
    if (usable(limited, "shipped", "the limited host") && usable(single, "shipped", "the single input")) {
        std::printf("whole export                   %9.3f s (unlimited %.3f s: %.2fx)\n", limited.number("shipped", "whole"),
                    single.number("shipped", "whole"),
                    limited.number("shipped", "whole") / single.number("shipped", "whole"));
        same = same && limited.variants.at("shipped").at("hash") == single.variants.at("shipped").at("hash");
    }

    std::printf("\nfiles identical in every world that exports the same month (the two histories' months, the limited host's and the unlimited), and the nested loops' matches the shipped: %s\n",
                same ? "yes" : "NO");
    return same ? 0 : 1;
}
