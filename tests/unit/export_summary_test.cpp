// The summary file's lines: prices merged within the tolerance, articles with and without an index.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "export/summary_index.h"
#include "export_file_text.h"
#include "export_fixture.h"

namespace {

using unit::ExportRun;
using unit::unindexedArticles;
using unit::fileOf;
using unit::summaryHeader;
using unit::warehouseDir;
using unit::linkedWz;

// A line takes a row only within 0.00001 of its price (in ten-thousandths): prices that print
// alike, less than half a cent apart, stay lines of their own; a row within reach of two lines
// goes to the first.
TEST_F(ExportRun, SummaryMergesPricesWithinTheToleranceOnly) {
    runFixture("export/prices_half_a_cent_apart.json");
    EXPECT_EQ(collected, 6);
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"),
              fileOf(summaryHeader, {"ŚR-M6\tŚruba M6\t3\t12.50\t30.00",  // 12.50, 0.000004 and 0.0000055 above
                                     "ŚR-M6\tŚruba M6\t1\t12.50\t12.50",  // 12.504
                                     "ŚR-M6\tŚruba M6\t1\t12.50\t12.50",  // 12.496
                                     "ŚR-M6\tŚruba M6\t1\t12.50\t10.00"}));  // 0.000011 above
}

// Prices exactly the tolerance apart are two prices, the row's above the line's or below it.
TEST_F(ExportRun, PricesTheToleranceApartStayTwoLines) {
    const double tolerance = 0.00001;
    testing_support::Json lines = testing_support::Json::array();
    for (const auto& [article, price] : std::vector<std::pair<int, double>>{{7, 0}, {7, tolerance}, {8, tolerance}, {8, 0}})
        lines.push_back({{"article", article}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}, {"value176", 10000},
                         {"price192", price}});
    testing_support::Json scenario = testing_support::Json::parse(linkedWz({}, 1));
    scenario["stock"].push_back({{"article", 8}, {"warehouse", 1}, {"index", "IDX-8"}});
    scenario["documents"][0]["lines"] = lines;
    run(scenario.dump());
    EXPECT_EQ(exportFile("M\\r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tA\t1\t0.00\t1.00", "IDX-7\tA\t1\t0.00\t1.00", "IDX-8\tA\t1\t0.00\t1.00",
                                     "IDX-8\tA\t1\t0.00\t1.00"}));
}

TEST_F(ExportRun, SummaryQuantitiesBeyond32BitsStayRight) {
    run(linkedWz({2000000000, 2000000000, 2000000000}, 1));
    EXPECT_EQ(exportFile("M\\r1605.csv"), fileOf(summaryHeader, {"IDX-7\tA\t6000000\t10.00\t30.00"}));
}

TEST_F(ExportRun, ArticlesWithoutIndexAreSummedPerArticleAndIndexedOnesPerIndex) {
    run(unindexedArticles());
    EXPECT_EQ(exportFile("M\\r1605.csv"),
              fileOf(summaryHeader, {"Index nieznany\tPodkładka\t3\t1.00\t3.00", "Index nieznany\tZawleczka\t1\t1.00\t1.00",
                                     "IDX-7\tA\t2\t1.00\t2.00",
                                     "Index nieznany\tKlin\t1\t1.00\t1.00",    // article 257, without an index
                                     "Index nieznany\tKlin\t1\t1.00\t1.00"}));  // article 13, indexed
}

}  // namespace
