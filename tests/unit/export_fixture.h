#pragma once
// A report run at unit level: a report object with its options set, the scans and the
// writers called in order, the files read back as bytes.
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "export/export_files.h"
#include "export/invoice_matching.h"
#include "export/wz_collection.h"
#include "report/report_object.h"
#include "support/scenario_run.h"
#include "unit_host.h"

namespace unit {

// The run's steps on a report object, each given the parts of it that it takes.
namespace steps {
inline exporting::ScanResult collectLinks(report::CExportWZDorv& r) {
    return exporting::collectLinks(r.tables, r.options, r.lists);
}
inline exporting::ScanResult collectWzRows(report::CExportWZDorv& r) {
    return exporting::collectWzRows(r.tables, r.options, r.lists, r.messages());
}
inline exporting::ScanResult matchInvoices(report::CExportWZDorv& r) {
    return exporting::matchInvoices(r.lists, r.messages());
}
inline exporting::FileResult writeDetailFile(const report::CExportWZDorv& r) {
    return exporting::writeDetailFile(r.tables, r.options, r.lists, r.messages());
}
inline exporting::FileResult writeSummaryFile(const report::CExportWZDorv& r) {
    return exporting::writeSummaryFile(r.tables, r.options, r.lists, r.messages());
}
}  // namespace steps

struct RunOptions {
    int32_t counterparty = 501;
    int16_t warehouse = 1;
    const char* periodFrom = "16.05.01";
    const char* periodTo = "16.05.31";
};

// One WZ document with the given quantities (article 7, price 10.00), linked `links` times by
// one invoice of the period, which has `missingLinks` more link lines to documents that do
// not exist.
inline std::string linkedWz(const std::vector<int64_t>& quantities, int links, int missingLinks = 0) {
    testing_support::Json lines = testing_support::Json::array();
    for (int64_t q : quantities)
        lines.push_back({{"article", 7}, {"name", "A"}, {"quantity", q}, {"warehouse", 1},
                         {"value176", 100000}, {"price192", 100000}});
    testing_support::Json linkLines = testing_support::Json::array();
    for (int i = 0; i < links; ++i) linkLines.push_back({{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}});
    for (int i = 0; i < missingLinks; ++i) linkLines.push_back({{"kind", 4}, {"wzKey", 900 + i}, {"wzKey2", 1}});
    testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"stock", {{{"article", 7}, {"warehouse", 1}, {"index", "IDX-7"}}}},
        {"documents",
         {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"number", "WZ/1/16"}, {"counterparty", 501}, {"lines", lines}},
          {{"key", 2}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", "FV/1/16"}, {"date", "2016-05-10"},
           {"counterparty", 501}, {"links", linkLines}}}}};
    return scenario.dump();
}

// Articles 9 and 11 have no stock record; 7 and 12 share the index IDX-7. One WZ document,
// linked once, all at one price.
inline std::string unindexedArticles() {
    testing_support::Json lines = testing_support::Json::array();
    for (const auto& [article, name, quantity] : std::vector<std::tuple<int, const char*, int>>{
             {9, "Podkładka", 1000}, {11, "Zawleczka", 1000}, {9, "Podkładka", 2000}, {7, "A", 1000}, {12, "B", 1000},
             {257, "Klin", 1000}, {13, "Klin", 1000}})
        lines.push_back({{"article", article}, {"name", name}, {"quantity", quantity}, {"warehouse", 1},
                         {"value176", 10 * quantity}, {"price192", 10000}});
    testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"stock", {{{"article", 7}, {"warehouse", 1}, {"index", "IDX-7"}},
                   {{"article", 12}, {"warehouse", 1}, {"index", "IDX-7"}},
                   // an index that reads as the text of no index: still an indexed article
                   {{"article", 13}, {"warehouse", 1}, {"index", "Index nieznany"}}}},
        {"documents",
         {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"number", "WZ/1/16"}, {"counterparty", 501}, {"lines", lines}},
          {{"key", 2}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", "FV/1/16"}, {"date", "2016-05-10"},
           {"counterparty", 501}, {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    return scenario.dump();
}

class ExportRun : public PluginInHost {
protected:
    // Loads the scenario text and runs the link walk, collection, matching and both writers.
    void run(const std::string& scenario, RunOptions o = {}) {
        load(scenario);
        report.emplace(1);
        ASSERT_EQ(report->openTables(), report::TablesOpened::all);
        choose(*report, o);
        linkResult = steps::collectLinks(*report);
        collectResult = steps::collectWzRows(*report);
        collected = report->lists.rows.count();
        matchResult = steps::matchInvoices(*report);
        detailResult = steps::writeDetailFile(*report);
        summaryResult = steps::writeSummaryFile(*report);
    }
    // The choices the report dialog leaves in the options: payer, warehouse and period.
    static void choose(report::CExportWZDorv& r, RunOptions o = {}) {
        r.options.runCounterparty = o.counterparty;
        r.options.sourceWarehouse = o.warehouse;
        std::memcpy(r.options.periodFrom, o.periodFrom, sizeof r.options.periodFrom);  // "YY.MM.DD"
        std::memcpy(r.options.periodTo, o.periodTo, sizeof r.options.periodTo);
    }
    void runFixture(const std::string& fixture, RunOptions o = {}) {
        run(testing_support::readFixture(fixture), o);
    }
    void TearDown() override {
        report.reset();
        PluginInHost::TearDown();
    }
    // A file under EXPORT, named in UTF-8.
    std::optional<std::string> exportFile(const std::string& relative) const {
        return dataFile("EXPORT\\" + relative);
    }

    std::optional<report::CExportWZDorv> report;
    int32_t collected = 0;
    exporting::ScanResult linkResult{}, collectResult{}, matchResult{};
    exporting::FileResult detailResult{}, summaryResult{};
};

}  // namespace unit
