// The matches and the summary against the plain nested matching of bench/nested_matching.h.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "bench/nested_matching.h"
#include "export_fixture.h"
#include "support/context.h"

namespace {

using unit::ExportRun;
using unit::unindexedArticles;

// The matches and the summary against a plain oracle: every row of every link's document, by
// comparing each row's keys with each link's in link order, then row order; each match summed
// into the first summary line, searched line by line, of its article within the price
// tolerance, else a new line. Worlds with a document linked twice and five times, rows without
// a stock record, and prices within and beyond the tolerance.
struct OracleWorld {
    const char* name;
    std::string (*scenario)();
    friend void PrintTo(const OracleWorld& w, std::ostream* os) { *os << w.name; }
};

class MatchingOracle : public ExportRun, public ::testing::WithParamInterface<OracleWorld> {};

TEST_P(MatchingOracle, MatchesAndSummaryAreThePlainNestedOnes) {
    load(GetParam().scenario());
    report::CExportWZDorv r(0);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    ASSERT_EQ(unit::steps::collectLinks(r), exporting::ScanResult::done);
    // The documents the links name, each once and in ascending keys (a link finds its own by a
    // binary search over them), and each link's entry the document of its keys.
    const auto& documents = r.lists.documents;
    std::set<std::pair<int32_t, int32_t>> named;
    for (const report::KeptLink& link : r.lists.links) {
        named.emplace(link.wzKey, link.wzKey2);
        ASSERT_GE(link.document, 0);
        ASSERT_LT(link.document, documents.count());
        EXPECT_EQ(documents[link.document].wzKey, link.wzKey);
        EXPECT_EQ(documents[link.document].wzKey2, link.wzKey2);
    }
    using Keys = std::vector<std::pair<int32_t, int32_t>>;
    Keys kept;
    for (const report::LinkedDocument& d : documents) kept.emplace_back(d.wzKey, d.wzKey2);
    EXPECT_EQ(kept, Keys(named.begin(), named.end()));
    ASSERT_EQ(unit::steps::collectWzRows(r), exporting::ScanResult::done);
    ASSERT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    const report::WorkLists& lists = r.lists;

    const nested::Matching oracle = nested::match(lists);
    std::vector<std::pair<int32_t, int32_t>> expected;  // row, link
    for (const report::MatchedLine& m : oracle.matched) expected.emplace_back(m.row, m.link);
    std::vector<std::pair<int32_t, int32_t>> matched;
    for (const report::MatchedLine& m : lists.matched) matched.emplace_back(m.row, m.link);
    EXPECT_EQ(matched, expected);
    ASSERT_FALSE(expected.empty());

    const std::vector<report::SummaryLine>& summary = oracle.summary;
    ASSERT_EQ(lists.summary.count(), static_cast<int32_t>(summary.size()));
    for (std::size_t i = 0; i < summary.size(); ++i) {
        CONTEXT("summary line " + std::to_string(i));
        const report::SummaryLine& got = lists.summary[static_cast<int32_t>(i)];
        EXPECT_STREQ(got.articleIndex, summary[i].articleIndex);
        EXPECT_EQ(got.unindexedArticle, summary[i].unindexedArticle);
        EXPECT_EQ(got.quantity, summary[i].quantity);
        EXPECT_EQ(got.unitPrice, summary[i].unitPrice);
        EXPECT_EQ(got.netValue, summary[i].netValue);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, MatchingOracle,
    ::testing::Values(OracleWorld{"InvoiceRules", [] { return testing_support::readFixture("export/invoice_rules.json"); }},
                      OracleWorld{"PricesHalfACentApart",
                                  [] { return testing_support::readFixture("export/prices_half_a_cent_apart.json"); }},
                      OracleWorld{"UnindexedArticles", &unindexedArticles},
                      // one document linked five times and two that do not exist once each:
                      // after sorting, more than half the links repeat a document
                      OracleWorld{"DocumentLinkedFiveTimes", [] { return unit::linkedWz({1000, 2500}, 5, 2); }}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
