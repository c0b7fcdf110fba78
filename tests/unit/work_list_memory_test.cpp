// The work lists in the host's memory: chunks of at most host::chunkBytes however long a list
// grows, room within a small share of the entries, nothing asked of the host while the few
// links of a run fit in the report object, and every block given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "export_fixture.h"
#include "host/host_list.h"
#include "export/wz_collection.h"
#include "support/context.h"

namespace unit {
namespace {

using testing_support::Json;

// One WZ document of `rows` lines, linked `links` times, and `missingLinks` links to documents
// that do not exist.
std::string linkedWorld(int rows, int links, int missingLinks = 0) {
    return linkedWz(std::vector<int64_t>(static_cast<std::size_t>(rows), 1000), links, missingLinks);
}

Json withFaults(const std::string& world, const Json& faults) {
    Json scenario = Json::parse(world);
    scenario["faults"] = faults;
    return scenario;
}

using WorkLists = ExportRun;

struct NothingToMatch {
    const char* name;
    int rows, links, missingLinks;
    friend void PrintTo(const NothingToMatch& c, std::ostream* os) { *os << c.name; }
};

class NoMatchPossible : public WorkLists, public ::testing::WithParamInterface<NothingToMatch> {};

// A host that refuses every block: a run that can match nothing still ends with "Brak danych?"
// for both files, having asked for no memory.
TEST_P(NoMatchPossible, AsksNoHostMemoryAndFindsNoData) {
    const NothingToMatch& c = GetParam();
    run(withFaults(linkedWorld(c.rows, c.links, c.missingLinks), {{"resizeLimitBytes", 0}}).dump());
    EXPECT_EQ(linkResult, exporting::ScanResult::done);
    EXPECT_EQ(collectResult, exporting::ScanResult::done);
    EXPECT_EQ(matchResult, exporting::ScanResult::done);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
    EXPECT_EQ(hostCalls(21281), 0);
    EXPECT_FALSE(exportFile("M\\1605.csv"));
    EXPECT_EQ(live("memoryBlocks"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoMatchPossible,
    ::testing::Values(NothingToMatch{"NoLinkLine", 3, 0, 0}, NothingToMatch{"LinkToAMissingDocument", 3, 0, 1},
                      NothingToMatch{"LinkedDocumentWithoutLines", 0, 1, 0},
                      NothingToMatch{"AsManyLinksAsTheObjectHolds", 0, 4, report::WorkLists::linksKeptInline - 4}),
    [](const auto& row) { return std::string(row.param.name); });

// More links than the object holds, with a host that refuses every block: when none of them
// names a document of the counterparty with a line to export, none is kept, and the run ends
// with "Brak danych?" for both files as it does with memory to spare.
class UnmatchableLinksRefused : public WorkLists, public ::testing::WithParamInterface<NothingToMatch> {};

TEST_P(UnmatchableLinksRefused, FindNoDataWithNothingHeld) {
    const NothingToMatch& c = GetParam();
    run(withFaults(linkedWorld(c.rows, c.links, c.missingLinks), {{"resizeLimitBytes", 0}}).dump());
    EXPECT_EQ(linkResult, exporting::ScanResult::done);
    EXPECT_EQ(report->lists.links.count(), 0);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
    EXPECT_FALSE(exportFile("M\\1605.csv"));
    EXPECT_EQ(live("memoryBlocks"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnmatchableLinksRefused,
    ::testing::Values(NothingToMatch{"ToMissingDocuments", 3, 0, report::WorkLists::linksKeptInline + 1},
                      NothingToMatch{"ToADocumentWithoutLines", 0, report::WorkLists::linksKeptInline + 1, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The links' first block refused: the run keeps the one link that can match, and its files and
// messages are those of a run with memory to spare, the reported WZ's messages of the links it
// did not keep included.
TEST_F(WorkLists, RefusedLinksKeepThoseThatCanMatch) {
    Json world = Json::parse(linkedWorld(2, 1, report::WorkLists::linksKeptInline + 1));
    for (int link : {2, 5}) world["documents"][1]["links"][link]["wzNumber"] = "WZ/1277/16";
    run(world.dump());
    const auto unlimitedMessages = messageTexts();
    const auto unlimitedDetail = exportFile("M\\1605.csv");
    ASSERT_TRUE(unlimitedDetail);
    EXPECT_EQ(std::count(unlimitedMessages.begin(), unlimitedMessages.end(), "WZ/1277/16?"), 2);

    // The growth asked for with the smallest step and then with room for one link, both refused.
    run(withFaults(world.dump(), {{"resizeFailAt", {1, 2}}}).dump());
    EXPECT_EQ(linkResult, exporting::ScanResult::done);
    EXPECT_TRUE(report->lists.links.heldInline());
    EXPECT_EQ(report->lists.links.count(), 1);
    EXPECT_EQ(messageTexts(), unlimitedMessages);
    EXPECT_EQ(exportFile("M\\1605.csv"), unlimitedDetail);
}

// The links' first block refused (asked for twice), then each later block in turn: a block
// refused once is asked for again, and the run writes the files of a run with memory to spare,
// with nothing held.
TEST_F(WorkLists, RefusedLinksThenEachLaterBlockRefused) {
    const std::string world = linkedWorld(60, 1, report::WorkLists::linksKeptInline + 1);
    run(world);
    const auto unlimitedDetail = exportFile("M\\1605.csv");
    ASSERT_TRUE(unlimitedDetail);
    const long long blocks = hostCalls(21281);
    int failed = 0;
    for (long long k = 3; k <= blocks + 3; ++k) {
        CONTEXT("refused calls 1, 2 and " + std::to_string(k));
        run(withFaults(world, {{"resizeFailAt", {1LL, 2LL, k}}}).dump());
        const bool scanFailed = linkResult != exporting::ScanResult::done || collectResult != exporting::ScanResult::done ||
                                matchResult != exporting::ScanResult::done;
        failed += scanFailed;
        if (scanFailed) {
            EXPECT_FALSE(exportFile("M\\1605.csv"));
        } else {
            EXPECT_EQ(exportFile("M\\1605.csv"), unlimitedDetail);
        }
        report.reset();
        EXPECT_EQ(live("memoryBlocks"), 0);
    }
    EXPECT_EQ(failed, 0);
}

// More documents with a line to export than the walk can tell apart without memory: a refused
// link block ends the invoice scan.
TEST_F(WorkLists, RefusedLinksWithManyMatchableDocumentsEndTheScan) {
    Json world = Json::parse(linkedWorld(1, exporting::MatchableDocuments::room + 1));
    Json& documents = world["documents"];
    const Json wz = documents[0];
    for (int i = 1; i <= exporting::MatchableDocuments::room; ++i) {
        Json other = wz;
        other["key"] = 100 + i;
        documents.push_back(other);
    }
    run(withFaults(world.dump(), {{"resizeFailAt", {1, 2}}}).dump());
    EXPECT_EQ(linkResult, exporting::ScanResult::outOfMemory);
    EXPECT_EQ(report->lists.links.count(), 0);
    EXPECT_EQ(live("memoryBlocks"), 0);
}

// The links' first block refused: the second walk counts, without memory, only the payer's
// documents with a line to export. More documents than it can tell apart, each of another
// payer, or the payer's with lines only of another warehouse, left out, without a quantity or
// without an article, are none of them: the one link that can match is kept and the run writes
// the files of a run with memory to spare.
struct NotMatchable {
    const char* name;
    const char* field;  // of each added document's line, or of the document itself
    Json value;
    bool ofTheLine;
    friend void PrintTo(const NotMatchable& c, std::ostream* os) { *os << c.name; }
};

class RefusedLinksAmongOtherDocuments : public WorkLists, public ::testing::WithParamInterface<NotMatchable> {};

TEST_P(RefusedLinksAmongOtherDocuments, KeepTheLinkThatCanMatch) {
    const NotMatchable& c = GetParam();
    Json world = Json::parse(linkedWorld(2, 1, report::WorkLists::linksKeptInline + 1));
    Json& documents = world["documents"];
    const Json wz = documents[0];
    for (int i = 1; i <= exporting::MatchableDocuments::room + 1; ++i) {
        Json other = wz;
        other["key"] = 100 + i;
        if (c.ofTheLine) {
            for (Json& line : other["lines"]) line[c.field] = c.value;
        } else {
            other[c.field] = c.value;
        }
        documents.push_back(other);
    }
    run(world.dump());
    const auto unlimitedDetail = exportFile("M\\1605.csv");
    ASSERT_TRUE(unlimitedDetail);
    ASSERT_EQ(report->lists.links.count(), report::WorkLists::linksKeptInline + 2);

    // The growth asked for with the smallest step and then with room for one link, both refused.
    run(withFaults(world.dump(), {{"resizeFailAt", {1, 2}}}).dump());
    EXPECT_EQ(linkResult, exporting::ScanResult::done);
    EXPECT_TRUE(report->lists.links.heldInline());
    EXPECT_EQ(report->lists.links.count(), 1);
    EXPECT_EQ(exportFile("M\\1605.csv"), unlimitedDetail);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RefusedLinksAmongOtherDocuments,
    ::testing::Values(NotMatchable{"OfAnotherPayer", "counterparty", 600, false},
                      NotMatchable{"OfAnotherWarehouse", "warehouse", 2, true},
                      NotMatchable{"WithLinesLeftOut", "flags", 1, true},
                      NotMatchable{"WithoutQuantities", "quantity", 0, true},
                      NotMatchable{"WithoutArticles", "article", 0, true}),
    [](const auto& row) { return std::string(row.param.name); });

// Links beyond the object's room go to the host, and so do their documents. One refused block
// is asked for again by a walk that keeps the links that can match (here all of them); refused
// twice, the invoice scan ends with nothing held.
TEST_F(WorkLists, LinksBeyondTheObjectsRoomAskTheHost) {
    const int links = report::WorkLists::linksKeptInline + 1;
    run(linkedWorld(2, links));
    EXPECT_FALSE(report->lists.links.heldInline());
    EXPECT_EQ(report->lists.links.count(), links);
    EXPECT_EQ(report->lists.matched.count(), 2 * links);
    struct Refusal {
        const char* what;
        std::vector<int> calls;
        exporting::ScanResult linkResult;
    };
    using enum exporting::ScanResult;
    // A block refused is one refused when asked for and again with less (the links' growth:
    // calls 1 and 2; the documents' exact block: 2 and 3).
    for (const Refusal& r : {Refusal{"links once", {1, 2}, done}, Refusal{"documents once", {2, 3}, done},
                             Refusal{"links twice", {1, 2, 3, 4}, outOfMemory},
                             Refusal{"documents twice", {2, 3, 5, 6}, outOfMemory}}) {
        CONTEXT(r.what);
        run(withFaults(linkedWorld(2, links), {{"resizeFailAt", r.calls}}).dump());
        EXPECT_EQ(linkResult, r.linkResult);
        EXPECT_EQ(report->lists.links.count(), r.linkResult == done ? links : 0);
        EXPECT_EQ(report->lists.matched.count(), r.linkResult == done ? 2 * links : 0);
        if (r.linkResult != done) {
            EXPECT_EQ(live("memoryBlocks"), 0);
        }
    }
}

// Rows past one chunk lie in further chunks, each within a host that refuses any larger
// block; the host memory held at most is the rows, room beyond them within a thirty-second
// of them (and one step), a match each and a few small blocks (the table of the chunks, the
// links, the documents, the summary).
TEST_F(WorkLists, RowsLieInChunksOfBoundedSize) {
    const int rows = 7000;  // three chunks and a part
    run(withFaults(linkedWorld(rows, 1), {{"resizeLimitBytes", host::chunkBytes}}).dump());
    ASSERT_EQ(collectResult, exporting::ScanResult::done);
    EXPECT_EQ(report->lists.rows.count(), rows);
    EXPECT_GT(rows, 3 * decltype(report->lists.rows)::chunkEntries);
    EXPECT_NE(messageTexts().at(0).find("zapisano " + std::to_string(rows) + " pozycji."), std::string::npos);
    report.reset();
    testing_support::closeHostOnly();
    const auto state = testing_support::stateIn(testing_support::hostOnlyOutDir());
    const double rowsWithRoom = (rows + rows / 32 + host::smallestStep) * double{sizeof(report::ExportRow)};
    EXPECT_LE(state["memoryPeak"].get<double>(), rowsWithRoom + rows * double{sizeof(report::MatchedLine)} + 4096);
    EXPECT_EQ(state["memoryBlocksLive"], 0);
}

// Entries of 64 KiB: 16 to a chunk, so that a few hundred cross many chunks and the table of
// chunks grows; the standard algorithms see them in order through the list's iterators.
struct Large {
    int32_t key;
    char filler[65532];
};

TEST_F(WorkLists, EntriesAcrossChunksSortAndGoBack) {
    load();
    using List = host::HostList<Large>;
    static_assert(List::chunkEntries == 16);
    auto list = std::make_unique<List>();
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(list->makeRoom());
        list->next().key = (i * 7919) % 300;
        list->added();
    }
    std::sort(list->begin(), list->end(), [](const Large& a, const Large& b) { return a.key < b.key; });
    for (int i = 0; i < 300; ++i) ASSERT_EQ((*list)[i].key, i);
    const auto found = std::lower_bound(list->begin(), list->end(), 123, [](const Large& e, int k) { return e.key < k; });
    EXPECT_EQ(found.index(), 123);
    list->release();
    EXPECT_FALSE(list->hasRoom());
    EXPECT_EQ(live("memoryBlocks"), 0);
    // Exactly the room asked for, full chunks and the rest: 40 entries without asking the host
    // again, and the 41st asks.
    ASSERT_TRUE(list->resize(40));
    const long long resized = hostCalls(21281);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(list->makeRoom());
        list->added();
    }
    EXPECT_EQ(hostCalls(21281), resized);
    ASSERT_TRUE(list->makeRoom());
    EXPECT_EQ(hostCalls(21281), resized + 1);
    list->release();
    EXPECT_EQ(live("memoryBlocks"), 0);
}

}  // namespace
}  // namespace unit
