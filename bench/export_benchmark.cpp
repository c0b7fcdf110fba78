// Export benchmark: generated payers with 200,000 WZ lines and 20,000 link lines, and twice
// that. The whole export with the WZ scan's look-ups once per document and article and with a
// look-up per line; the matching phase with the indexed matching and with the plain nested
// loop, on the same data. Prints times and, per exported line, the host calls; checks that
// every variant gives the same files.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/run_scenario.h"
#include "export/order_number.h"
#include "export/reported_document.h"
#include "host/binding.h"
#include "host/browse.h"
#include "host/host.h"
#include "host/module_state.h"
#include "host/tables.h"
#include "lodmar/control.h"
#include "plugin/attach.h"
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

// A payer's year: documents of 10 lines each, one link line per WZ document, 10 per invoice.
std::string generatedScenario(int lines) {
    const int documents = lines / 10;
    std::string s;
    s.reserve(static_cast<std::size_t>(lines) * 140);
    append(s, R"({"counterparties": [{"id": 501, "symbol": "DORV", "name": "Dorv", "place": "Płock"}],)",
           R"("warehouses": [{"number": 1, "name": "MAGAZYN"}], "stock": [)");
    for (int a = 1; a <= 1000; ++a)
        append(s, a > 1 ? "," : "", R"({"article": )", a, R"(, "warehouse": 1, "index": "IDX-)", a, "\"}");
    append(s, R"(], "documents": [)");
    unsigned seed = 12345;
    auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int d = 0; d < documents; ++d) {
        append(s, d ? "," : "", R"({"key": )", 10 + d, R"(, "key2": 1, "type": "WZ", "number": "WZ/)", d,
               R"(/16", "counterparty": 501, "lines": [)");
        for (int l = 0; l < 10; ++l) {
            const unsigned article = 1 + random() % 1000;
            const unsigned price = 10000 * (1 + random() % 5);
            append(s, l ? "," : "", R"({"article": )", article,
                   R"(, "name": "Towar", "quantity": 1000, "warehouse": 1, "value176": )", price,
                   R"(, "price192": )", price, "}");
        }
        append(s, "]}");
    }
    const int invoices = documents / 10;
    for (int i = 0; i < invoices; ++i) {
        append(s, R"(,{"key": )", 10 + documents + i, R"(, "key2": 1, "type": "FV", "number": "FV/)", i,
               R"(/16", "invoiceNumber": "FV/)", i, R"(/16", "date": "2016-05-10", "counterparty": 501, "links": [)");
        for (int k = 0; k < 10; ++k) {
            const int wz = i * 10 + k;
            append(s, k ? "," : "", R"({"kind": 4, "note": "Nr zam.:Z)", wz, R"(;", "wzKey": )", 10 + wz,
                   R"(, "wzKey2": 1})");
        }
        append(s, "]}");
    }
    append(s, "]}");
    return s;
}

// The WZ scan with a look-up per line: the delivery place (52352) and the article's stock
// record (52412) asked of the host for every row.
template <std::size_t N>
void copyField(char (&target)[N], const char* source) {
    host::copyText(target, source, static_cast<int32_t>(N - 1));
}

int addExportRowPerLine(CExportWZDorv& r, host::tsprDok::Record line, host::tspr::Record header) {
    if (!r.rows.makeRoom()) return 1;
    report::ExportRow& row = r.rows.next();
    std::memset(&row, 0, sizeof row);

    const int32_t recipient = host::tspr::recipient(header);
    *host::counterpartyKey() = recipient != 0 ? recipient : host::tspr::counterparty(header);
    if (host::findCounterparty(-1) != 0) {
        copyField(row.placeSymbol, host::k4::symbol(r.k4Rec));
        copyField(row.placeName, host::k4::name(r.k4Rec));
        copyField(row.placeText, host::k4::place(r.k4Rec));
    } else {
        copyField(row.placeSymbol, "Nieznany");
        copyField(row.placeName, "Nierozpoznany kontrahent");
        copyField(row.placeText, "Nierozpoznany kontrahent");
    }
    *host::stockArticleKey() = host::tsprDok::article(line);
    *host::stockWarehouseKey() = host::tsprDok::warehouse(line);
    if (host::findStock(-1, 0) != 0) {
        copyField(row.articleIndex, host::k9::articleIndex(r.k9Rec));
    } else {
        copyField(row.articleIndex, "Index nieznany");
        row.unindexedArticle = host::tsprDok::article(line);
    }

    copyField(row.wzNo, host::tspr::number(header));
    copyField(row.articleName, host::tsprDok::articleName(line));
    row.quantity = host::tsprDok::quantity(line);
    if (host::tspr::flags(header) & host::tspr::amountsFromNetColumns) {
        row.unitPrice = host::tsprDok::price150(line);
        row.netValue = host::tsprDok::value158(line);
    } else {
        row.unitPrice = host::tsprDok::price192(line);
        row.netValue = host::tsprDok::value176(line);
    }
    row.wzKey = host::tspr::key(header);
    row.wzKey2 = host::tspr::key2(header);
    host::trimText(row.placeSymbol);
    host::trimText(row.placeName);
    host::trimText(row.placeText);
    host::trimText(row.articleName);
    r.rows.added();
    return 0;
}

int collectWzRowsPerLine(CExportWZDorv& r) {
    r.releaseLists();
    host::Browse documents, lines;
    if (documents.start(r.tsprTable, 803, 0)) {
        while (documents.next()) {
            if (host::tspr::numberText(r.tsprRec) == exporting::reportedWzNumber) r.logMessage(exporting::reportedWzMessage);
            if (host::tspr::counterparty(r.tsprRec) != r.options.runCounterparty) continue;
            if (lines.start(r.tsprDokTable, 804, host::tspr::key(r.tsprRec))) {
                while (lines.next()) {
                    const host::tsprDok::Record line = r.tsprDokRec;
                    if (host::tsprDok::article(line) != 0 && !(host::tsprDok::flags(line) & host::tsprDok::leftOut) &&
                        host::tsprDok::quantity(line) != 0 && host::tsprDok::warehouse(line) == r.options.sourceWarehouse)
                        addExportRowPerLine(r, line, r.tsprRec);
                }
            }
            lines.end();
        }
    }
    documents.end();
    return 0;
}

// The plain algorithm: every row compared for every link line, the summary searched line
// by line, matched allocated once for the collected rows, the summary grown by 50.
void addMatchedRowNested(CExportWZDorv& r, int32_t index) {
    if (r.matched.empty() && !r.matched.resize(r.rows.count())) return;
    if (r.matched.count() >= r.rows.count()) return;
    const report::ExportRow& row = r.rows[index];
    r.matched.next() = row;
    r.matched.added();
    for (int32_t i = 0; i < r.summary.count(); ++i) {
        report::SummaryLine& line = r.summary[i];
        const double d = row.unitPrice - line.unitPrice;
        if (report::sameArticle(line, row) && d > -0.00001 && d < 0.00001) {
            line.netValue += row.netValue;
            line.quantity += row.quantity;
            return;
        }
    }
    if (r.summary.count() == r.summary.capacity() && !r.summary.resize(r.summary.capacity() + 50)) return;
    r.summary.next() = report::summaryLineOf(row);
    r.summary.added();
}

int matchInvoicesNested(CExportWZDorv& r) {
    host::BrowseBlock invoices{}, links{};
    unsigned char key[264]{};
    host::browseKey(811, 0, key, 0);
    if (host::browseStart(&invoices, r.tsprTable, 811, key, 0, 0)) {
        while (host::browseNext(&invoices) == 1) {
            const host::tspr::Record inv = r.tsprRec;
            if (host::tspr::kind(inv) != 5 || host::tspr::counterparty(inv) != r.options.runCounterparty) continue;
            if (host::compareDates(r.options.periodFrom, host::tspr::date(inv)) > 0 ||
                host::compareDates(r.options.periodTo, host::tspr::date(inv)) < 0)
                continue;
            host::browseKey(984, 0, key, host::tspr::key(inv));
            if (host::browseStart(&links, r.ofakTable, 984, key, 0, 0)) {
                while (host::browseNext(&links) == 1) {
                    const host::ofak::Record link = r.ofakRec;
                    if (host::ofak::kind(link) != 4) continue;
                    for (int32_t i = 0; i < r.rows.count(); ++i) {
                        report::ExportRow& row = r.rows[i];
                        if (row.wzKey != host::ofak::wzKey(link) || row.wzKey2 != host::ofak::wzKey2(link)) continue;
                        exporting::orderNumberFromNote(host::ofak::note(link), row.orderNo);
                        host::copyText(row.invoiceNo, host::tspr::invoiceNumber(inv),
                                       static_cast<int32_t>(host::tspr::field::invoiceNumber.width - 1));
                        addMatchedRowNested(r, i);
                    }
                }
            }
            host::browseEnd(&links);
        }
    }
    host::browseEnd(&invoices);
    r.rows.release();
    const bool ok = r.matched.resize(r.matched.count());
    host::destroyBrowse(&invoices);
    host::destroyBrowse(&links);
    return ok ? 0 : 1;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The host's count of the plug-in's calls of one host function so far; 0: of all of them.
long long (*callCount)(int ordinal) = nullptr;

struct Measured {
    double whole = 0, scan = 0, matching = 0;
    int32_t lines = 0;  // exported WZ lines: the detail file's rows
    long long lookups = 0, browseSteps = 0, hostCalls = 0;
    std::string files;

    double perLine(long long calls) const { return lines ? static_cast<double>(calls) / lines : 0; }
};

using Step = std::function<int(CExportWZDorv&)>;

Measured runExport(const std::string& outDir, const Step& collect, const Step& match) {
    Measured m;
    const long long lookups = callCount(52352) + callCount(52412), steps = callCount(52279), all = callCount(0);
    const auto start = Clock::now();
    {
        CExportWZDorv r(0);
        r.openTables();
        r.options.runCounterparty = 501;
        r.options.sourceWarehouse = 1;
        std::memcpy(r.options.periodFrom, "16.05.01", 9);
        std::memcpy(r.options.periodTo, "16.05.31", 9);
        const auto scan = Clock::now();
        collect(r);
        m.scan = secondsSince(scan);
        const auto matching = Clock::now();
        match(r);
        m.matching = secondsSince(matching);
        m.lines = r.matched.count();
        r.writeDetailFile();
        r.writeSummaryFile();
    }
    m.whole = secondsSince(start);
    m.lookups = callCount(52352) + callCount(52412) - lookups;
    m.browseSteps = callCount(52279) - steps;
    m.hostCalls = callCount(0) - all;
    m.files = readAll(outDir + "\\data\\EXPORT\\MAGAZYN\\1605.csv") + readAll(outDir + "\\data\\EXPORT\\MAGAZYN\\r1605.csv");
    return m;
}

// The faster of `times` runs, alternating between the variants so that both meet the same
// state of the machine; the counts and files are the same in every run.
std::pair<Measured, Measured> bestOf(int times, const std::string& outDir, const Step& collectA, const Step& collectB,
                                     const Step& match) {
    std::pair<Measured, Measured> best;
    for (int i = 0; i < times; ++i) {
        Measured a = runExport(outDir, collectA, match), b = runExport(outDir, collectB, match);
        if (i == 0 || a.whole < best.first.whole) best.first = std::move(a);
        if (i == 0 || b.whole < best.second.whole) best.second = std::move(b);
    }
    return best;
}

HMODULE openHost(const std::string& scenario, const std::string& outDir) {
    HMODULE lodmar = LoadLibraryA((simclient::programDirectory() + "LODMAR.dll").c_str());
    auto open = reinterpret_cast<decltype(&hostsim_open)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_open")));
    char error[512] = {};
    if (!open || open(scenario.c_str(), outDir.c_str(), error, sizeof error) != 0) {
        std::fprintf(stderr, "cannot open the host: %s\n", error);
        std::exit(1);
    }
    host::resetModuleState();
    callCount = reinterpret_cast<decltype(&hostsim_callCount)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_callCount")));
    if (!callCount) {
        std::fprintf(stderr, "the host does not count its calls (no hostsim_callCount)\n");
        std::exit(1);
    }
    plugin::onProcessAttach(GetModuleHandleA(nullptr));
    host::bindHostFunctions(lodmar);
    return lodmar;
}

void closeHost(HMODULE lodmar) {
    auto close = reinterpret_cast<decltype(&hostsim_close)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_close")));
    close();
    FreeLibrary(lodmar);
}

}  // namespace

#ifdef EXPORTWZDORV_TRACE
// The trace build's cost: the same export untraced and traced (the trace lands beside the
// program), per exported line.
int traceCost(int lines) {
    const std::string outDir = "bench-out-trace";
    std::printf("trace cost: %d WZ lines, %d link lines\n", lines, lines / 10);
    const Step once = [](CExportWZDorv& r) { return r.collectWzRows(); };
    const Step indexed = [](CExportWZDorv& r) { return r.matchInvoices(); };
    HMODULE host = openHost(generatedScenario(lines), outDir);
    Measured plain, traced;
    uint64_t bytes = 0;
    for (int i = 0; i < 3; ++i) {
        host::trace::setEnabled(false);
        Measured a = runExport(outDir, once, indexed);
        host::trace::setEnabled(true);
        const uint64_t before = host::trace::bytesWritten();
        Measured b = runExport(outDir, once, indexed);
        bytes = host::trace::bytesWritten() - before;
        if (i == 0 || a.whole < plain.whole) plain = std::move(a);
        if (i == 0 || b.whole < traced.whole) traced = std::move(b);
    }
    closeHost(host);
    const double perLine = plain.lines ? 1e6 / plain.lines : 0;
    std::printf("per exported WZ line (%d lines)      untraced     traced\n", plain.lines);
    std::printf("  time                           %9.2f us %9.2f us  (%.2fx)\n", plain.whole * perLine,
                traced.whole * perLine, traced.whole / plain.whole);
    std::printf("  trace bytes                               %9.0f\n",
                plain.lines ? static_cast<double>(bytes) / plain.lines : 0.0);
    std::printf("  host calls                     %9.3f\n", plain.perLine(plain.hostCalls));
    const bool same = plain.files == traced.files;
    std::printf("files identical traced and untraced: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
#endif

int main(int argc, char** argv) {
#ifdef EXPORTWZDORV_TRACE
    return traceCost(argc > 1 ? std::atoi(argv[1]) : 20000);
#endif
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string outDir = "bench-out";
    std::printf("export benchmark: %d WZ lines, %d link lines\n", lines, lines / 10);

    const Step once = [](CExportWZDorv& r) { return r.collectWzRows(); };
    const Step indexed = [](CExportWZDorv& r) { return r.matchInvoices(); };

    HMODULE host = openHost(generatedScenario(lines), outDir);
    const auto [single, singlePerLine] = bestOf(5, outDir, once, collectWzRowsPerLine, indexed);
    const Measured nested = runExport(outDir, once, matchInvoicesNested);
    closeHost(host);

    host = openHost(generatedScenario(2 * lines), outDir + "2");
    const auto [doubled, doubledPerLine] = bestOf(5, outDir + "2", once, collectWzRowsPerLine, indexed);
    closeHost(host);

    std::printf("\nWZ scan's look-ups           once per document   per line\n"
                "                                and article\n");
    std::printf("whole export                   %9.3f s       %9.3f s\n", single.whole, singlePerLine.whole);
    std::printf("  of it the WZ scan            %9.3f s       %9.3f s\n", single.scan, singlePerLine.scan);
    std::printf("doubled input, whole           %9.3f s       %9.3f s\n", doubled.whole, doubledPerLine.whole);
    std::printf("  the single input's time      %9.2fx        %9.2fx   (linear is 2.00x)\n",
                doubled.whole / single.whole, doubledPerLine.whole / singlePerLine.whole);
    std::printf("per exported WZ line (%d lines):\n", single.lines);
    std::printf("  table look-ups (52352, 52412) %9.3f         %9.3f\n", single.perLine(single.lookups),
                singlePerLine.perLine(singlePerLine.lookups));
    std::printf("  browse steps (52279)          %9.3f         %9.3f\n", single.perLine(single.browseSteps),
                singlePerLine.perLine(singlePerLine.browseSteps));
    std::printf("  all host calls                %9.3f         %9.3f\n", single.perLine(single.hostCalls),
                singlePerLine.perLine(singlePerLine.hostCalls));

    std::printf("\nmatching                           indexed     nested   speed-up\n");
    std::printf("matching phase                 %9.3f s %9.3f s %9.1fx\n", single.matching, nested.matching,
                nested.matching / single.matching);
    std::printf("whole export                   %9.3f s %9.3f s %9.1fx\n", single.whole, nested.whole,
                nested.whole / single.whole);

    const bool same = single.files == singlePerLine.files && single.files == nested.files &&
                      doubled.files == doubledPerLine.files;
    std::printf("\nfiles identical in every variant: %s (%zu bytes; doubled input %zu bytes)\n", same ? "yes" : "NO",
                single.files.size(), doubled.files.size());
    return same ? 0 : 1;
}
