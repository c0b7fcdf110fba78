// Export benchmark: generated payers with 200,000 WZ lines and 20,000 link lines, and twice
// that; the whole export and the matching phase with the indexed matching and with the plain
// nested loop on the same data. Prints figures; checks that both give the same files.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "client/run_scenario.h"
#include "export/order_number.h"
#include "export/work_lists.h"
#include "host/binding.h"
#include "host/host.h"
#include "host/records.h"
#include "lodmar/control.h"
#include "plugin/module_state.h"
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

// The plain algorithm: every row compared for every link line, the summary searched line
// by line, matched allocated once for the collected rows, the summary grown by 50.
void addMatchedRowNested(CExportWZDorv& r, int32_t index) {
    if (r.matchedCount == 0 &&
        !exporting::resizeList(reinterpret_cast<void**>(&r.matched), r.rowCount, sizeof(exporting::ExportRow)))
        return;
    if (r.matchedCount >= r.rowCount) return;
    const exporting::ExportRow& row = r.rows[index];
    r.matched[r.matchedCount++] = row;
    for (int32_t i = 0; i < r.summaryCount; ++i) {
        exporting::SummaryLine& line = r.summary[i];
        const double d = row.unitPrice - line.unitPrice;
        if (exporting::sameArticle(line, row) && d > -0.00001 && d < 0.00001) {
            line.netValue += row.netValue;
            line.quantity += row.quantity;
            return;
        }
    }
    if (r.summaryCount == r.summaryCapacity) {
        if (!exporting::resizeList(reinterpret_cast<void**>(&r.summary), r.summaryCapacity + 50,
                                   sizeof(exporting::SummaryLine)))
            return;
        r.summaryCapacity += 50;
    }
    r.summary[r.summaryCount++] = exporting::summaryLineOf(row);
}

int matchInvoicesNested(CExportWZDorv& r) {
    host::BrowseBlock invoices{}, links{};
    unsigned char key[264]{};
    host::browseKey(811, 0, key, 0);
    if (host::browseStart(&invoices, r.tsprTable, 811, key, 0, 0)) {
        while (host::browseNext(&invoices) == 1) {
            const unsigned char* inv = r.tsprRec;
            if (host::tspr::kind(inv) != 5 || host::tspr::counterparty(inv) != r.options.runCounterparty) continue;
            if (host::compareDates(r.options.periodFrom, host::tspr::date(inv)) > 0 ||
                host::compareDates(r.options.periodTo, host::tspr::date(inv)) < 0)
                continue;
            host::browseKey(984, 0, key, host::tspr::key(inv));
            if (host::browseStart(&links, r.ofakTable, 984, key, 0, 0)) {
                while (host::browseNext(&links) == 1) {
                    const unsigned char* link = r.ofakRec;
                    if (host::ofak::kind(link) != 4) continue;
                    for (int32_t i = 0; i < r.rowCount; ++i) {
                        exporting::ExportRow& row = r.rows[i];
                        if (row.wzKey != host::ofak::wzKey(link) || row.wzKey2 != host::ofak::wzKey2(link)) continue;
                        exporting::orderNumberFromNote(host::ofak::note(link), row.orderNo);
                        host::copyText(row.invoiceNo, host::tspr::invoiceNumber(inv), 32);
                        addMatchedRowNested(r, i);
                    }
                }
            }
            host::browseEnd(&links);
        }
    }
    host::browseEnd(&invoices);
    host::freeBlock(r.rows);
    r.rows = nullptr;
    const bool ok = exporting::resizeList(reinterpret_cast<void**>(&r.matched), r.matchedCount, sizeof(exporting::ExportRow));
    host::destroyBrowse(&invoices);
    host::destroyBrowse(&links);
    return ok ? 0 : 1;
}

struct Timing {
    double whole = 0, matching = 0;
    std::string files;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Timing runExport(const std::string& outDir, const std::function<int(CExportWZDorv&)>& match) {
    Timing t;
    const auto start = Clock::now();
    {
        CExportWZDorv r(0);
        r.openTables();
        r.options.runCounterparty = 501;
        r.options.sourceWarehouse = 1;
        std::memcpy(r.options.periodFrom, "16.05.01", 9);
        std::memcpy(r.options.periodTo, "16.05.31", 9);
        r.collectWzRows();
        const auto matching = Clock::now();
        match(r);
        t.matching = secondsSince(matching);
        r.writeDetailFile();
        r.writeSummaryFile();
    }
    t.whole = secondsSince(start);
    t.files = readAll(outDir + "\\data\\EXPORT\\MAGAZYN\\1605.csv") + readAll(outDir + "\\data\\EXPORT\\MAGAZYN\\r1605.csv");
    return t;
}

HMODULE openHost(const std::string& scenario, const std::string& outDir) {
    HMODULE lodmar = LoadLibraryA((simclient::programDirectory() + "LODMAR.dll").c_str());
    auto open = reinterpret_cast<decltype(&hostsim_open)>(reinterpret_cast<void*>(GetProcAddress(lodmar, "hostsim_open")));
    char error[512] = {};
    if (!open || open(scenario.c_str(), outDir.c_str(), error, sizeof error) != 0) {
        std::fprintf(stderr, "cannot open the host: %s\n", error);
        std::exit(1);
    }
    plugin::moduleState = {};
    host::bindingMisses = {};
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

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string outDir = "bench-out";
    std::printf("export benchmark: %d WZ lines, %d link lines\n", lines, lines / 10);

    HMODULE host = openHost(generatedScenario(lines), outDir);
    const Timing indexed = runExport(outDir, [](CExportWZDorv& r) { return r.matchInvoices(); });
    const Timing nested = runExport(outDir, matchInvoicesNested);
    closeHost(host);

    host = openHost(generatedScenario(2 * lines), outDir + "2");
    const Timing doubled = runExport(outDir + "2", [](CExportWZDorv& r) { return r.matchInvoices(); });
    closeHost(host);

    std::printf("                         indexed     nested   speed-up\n");
    std::printf("whole export         %9.3f s %9.3f s %9.1fx\n", indexed.whole, nested.whole, nested.whole / indexed.whole);
    std::printf("matching phase       %9.3f s %9.3f s %9.1fx\n", indexed.matching, nested.matching,
                nested.matching / indexed.matching);
    std::printf("doubled input, whole %9.3f s  (%.2fx the single input; linear is 2.00x)\n", doubled.whole,
                doubled.whole / indexed.whole);
    std::printf("files identical: %s (%zu bytes)\n", indexed.files == nested.files ? "yes" : "NO", indexed.files.size());
    return indexed.files == nested.files ? 0 : 1;
}
