// Collection, matching and both files over small scenarios: the rows each file gets.
#include <gtest/gtest.h>

#include "export_file_text.h"
#include "export_fixture.h"

namespace {

using unit::ExportRun;
using unit::detailHeader;
using unit::summaryHeader;
using unit::fileOf;
using unit::dorv;
using unit::warehouseDir;
using unit::lineCount;
using unit::linkedWz;

// Takes one fixture through collection, matching and both files. Texts and amounts are compared
// byte for byte, so a change to rounding, a placeholder text or the column order fails here.
TEST_F(ExportRun, CollectionRulesGiveTheseRows) {
    runFixture("export/collection_rules.json");
    EXPECT_EQ(collected, 4);
    EXPECT_EQ(matchResult, exporting::ScanResult::done);
    const std::string cut = "WZ/5/16/ABCDEFGHIJKLMNOPQRSTUVWX";  // 32 characters
    // The long name must come out at its full 120 characters in the detail file and in the summary
    // alike.
    const std::string name120(120, 'X');
    // The net value cannot be recomputed from the printed price: 0.999 at 2.68 gives 2.677, yet
    // the file has 2.67. WZ/3/16 shows that a row whose counterparty and index are unknown is
    // still written, with placeholder texts in their columns.
    EXPECT_EQ(exportFile(warehouseDir + "1605.csv"),
              fileOf(detailHeader,
                     {"FV/1/16\tWZ/1/16\t" + dorv + "IDX-7\tŚruba M6\t2.5\t12.50\tDorv sp. z o.o.\tDORV\t\t31.25",
                      "FV/1/16\tWZ/2/16\tWarszawa, ul. Krótka 5\tIDX-8\tNakrętka M6\t0.999\t2.68\t"
                      "Odbiorca Pierwszy\tODB1\t\t2.67",
                      "FV/1/16\tWZ/3/16\tNierozpoznany kontrahent\tIndex nieznany\tPodkładka\t1\t1.01\t"
                      "Nierozpoznany kontrahent\tNieznany\t\t1.01",
                      "FV/1/16\t" + cut + "\t" + dorv + "IDX-10\t" + name120 + "\t-1.5\t0.83\tDorv sp. z o.o.\tDORV\t\t-1.25"}));
    // No two rows share an article and a price, so each detail row becomes a summary line of its
    // own, in the same order.
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tŚruba M6\t2.5\t12.50\t31.25", "IDX-8\tNakrętka M6\t0.999\t2.68\t2.67",
                                     "Index nieznany\tPodkładka\t1\t1.01\t1.01",
                                     "IDX-10\t" + name120 + "\t-1.5\t0.83\t-1.25"}));
    const auto texts = messageTexts();
    // Stops the test on a wrong count, since the lines below index the messages: the question
    // about a document first, then the detail file's message, then the summary's.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "WZ/1277/16?");  // another counterparty's document, reported all the same
    EXPECT_NE(texts[1].find("zapisano 4 pozycji."), std::string::npos);
    EXPECT_NE(texts[2].find("zapisano 4 pozycji."), std::string::npos);
}

TEST_F(ExportRun, InvoiceRulesGiveTheseRowsAndSummary) {
    runFixture("export/invoice_rules.json");
    EXPECT_EQ(collected, 6);  // the lines of documents no invoice of the period links are not read
    // dorv already ends in a tab, so the article index follows it directly; dorvTail stops right
    // before the order number, the one column that varies with the link.
    const std::string row = "\t" + dorv;
    const std::string dorvTail = "\tDorv sp. z o.o.\tDORV\t";
    // Six collected rows give seven lines because the single row of WZ/11/16 is linked by both
    // invoices. It carries ZAM/77 under FV/11/16 and nothing under FV/12/16, so the order number
    // has to come from the link and not from the row.
    EXPECT_EQ(exportFile(warehouseDir + "1605.csv"),
              fileOf(detailHeader,
                     {"FV/11/16\tWZ/11/16" + row + "IDX-7\tA\t1\t10.00" + dorvTail + "ZAM/77\t10.00",
                      "FV/11/16\tWZ/12/16" + row + "IDX-7\tA\t2\t10.00" + dorvTail + "ZAM/78\t20.00",
                      "FV/11/16\tWZ/12/16" + row + "IDX-8\tB\t1\t10.00" + dorvTail + "ZAM/78\t10.00",
                      // linked again by a note without the marker: its own, empty order number
                      "FV/12/16\tWZ/11/16" + row + "IDX-7\tA\t1\t10.00" + dorvTail + "\t10.00",
                      // another ':' ahead of the marker: the text after the marker
                      "FV/12/16\tWZ/13/16" + row + "IDX-7\tA\t1\t10.01" + dorvTail + "ZAM/79\t10.01",
                      "FV/12/16\tWZ/14/16" + row + "IDX-8\tB\t1\t0.50" + dorvTail + std::string(40, 'N') + "\t0.50",
                      "FV/12/16\tWZ/15/16" + row + "IDX-8\tB\t1\t0.70" + dorvTail + "\t0.70"}));
    // The first line adds 1 + 2 + 1 = 4 pieces and 10.00 + 20.00 + 10.00 = 40.00, counting
    // WZ/11/16 once for each link. A price of 10.01 opens a new line for the same article, and
    // lines stand in the order of their first match.
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tA\t4\t10.00\t40.00", "IDX-8\tB\t1\t10.00\t10.00",
                                     "IDX-7\tA\t1\t10.01\t10.01", "IDX-8\tB\t1\t0.50\t0.50",
                                     "IDX-8\tB\t1\t0.70\t0.70"}));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "WZ/1277/16?");  // a link line naming that WZ number
    EXPECT_EQ(live("browseBlocks"), 0);
}

// The host's texts lose their trailing blanks in both files.
TEST_F(ExportRun, TextsAreWrittenWithoutTheirTrailingBlanks) {
    runFixture("export/texts_with_trailing_blanks.json");
    // Only blanks at the end of a text go: those inside the address and the company name stay, and
    // the tab follows the last letter at once.
    EXPECT_EQ(exportFile(warehouseDir + "1605.csv"),
              fileOf(detailHeader, {"FV/11/16\tWZ/101/16\tPłock, ul. Długa 1\tŚR-M6\tŚruba M6\t1\t12.50\t"
                                    "Dorv sp. z o.o.\tDORV\t\t12.50"}));
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"), fileOf(summaryHeader, {"ŚR-M6\tŚruba M6\t1\t12.50\t12.50"}));
}

TEST_F(ExportRun, FinalMessagesNameTheMazoviaPathAndTheCount) {
    runFixture("export/invoice_rules.json");
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    // Ten characters are the nine of the first line with its line break, plus the \x02 that opens
    // the path; \x01 closes it.
    EXPECT_EQ(texts[1].substr(0, 10), "W pliku:\n\x02");
    // The counts leave out the header line: seven detail lines here, and five summary lines in the
    // next message.
    EXPECT_NE(texts[1].find("EXPORT\\MAGAZYN GŁÓWNY\\1605.csv\x01\nzapisano 7 pozycji."), std::string::npos);
    EXPECT_NE(texts[2].find("EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv\x01\nzapisano 5 pozycji."), std::string::npos);
}

// An invoice number that fills its field's 16 characters is written whole, and nothing of the
// document number that follows the field.
TEST_F(ExportRun, InvoiceNumberFillingItsFieldIsWrittenWhole) {
    testing_support::Json scenario = testing_support::Json::parse(linkedWz({1000}, 1));
    // Exactly 16 characters, so the field has no room left for a terminator. Reading on past its
    // end would pull in the XYZ set below.
    scenario["documents"][1]["invoiceNumber"] = "FV/1234567890/16";
    scenario["documents"][1]["number"] = "XYZ";
    run(scenario.dump());
    const auto detail = exportFile("M\\1605.csv");
    ASSERT_TRUE(detail);
    // The line break in front and the tab behind pin both ends of the number, so neither a cut nor
    // an overrun can pass.
    EXPECT_NE(detail->find("\r\nFV/1234567890/16\tWZ/1/16\t"), std::string::npos) << *detail;
}

TEST_F(ExportRun, OtherCounterpartyOrWarehouseExportsNothing) {
    // The fixture is the one that gives seven lines above; only the chosen counterparty differs.
    runFixture("export/invoice_rules.json", {.counterparty = 600});
    EXPECT_EQ(collected, 0);
    EXPECT_EQ(detailResult, exporting::FileResult::noData);
    EXPECT_EQ(summaryResult, exporting::FileResult::noData);
    // Each file reports the lack of data for itself, hence the same text twice. The whole list is
    // compared, so the WZ/1277/16? question must not appear for this counterparty.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
    EXPECT_FALSE(exportFile(warehouseDir + "1605.csv"));
    EXPECT_EQ(live("memoryBlocks"), 0);
}

// Two WZ documents of one key told apart by the second: each link gets the rows of its own.
TEST_F(ExportRun, DocumentsOfOneKeyAreToldApartByTheSecond) {
    auto wz = [](int key2, const char* number) {
        return testing_support::Json{{"key", 1}, {"key2", key2}, {"type", "WZ"}, {"number", number}, {"counterparty", 501},
                                     {"lines", {{{"article", 7}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}}}}};
    };
    // The links name the documents in reverse, second key 2 before 1, so pairing links with
    // documents by position would give the wrong numbers.
    const testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"documents",
         {wz(1, "WZ/1/16"), wz(2, "WZ/2/16"),
          {{"key", 3}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", "FV/1/16"}, {"date", "2016-05-10"},
           {"counterparty", 501},
           {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 2}}, {{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    run(scenario.dump());
    ASSERT_EQ(matchResult, exporting::ScanResult::done);
    ASSERT_EQ(report->lists.documents.count(), 2);
    const auto& lists = report->lists;
    // A match holds no data of its own, only positions in the links and the rows; both are
    // followed to compare the link's second key with the number of the row it received.
    for (int32_t i = 0; i < lists.matched.count(); ++i) {
        const report::KeptLink& link = lists.links[lists.matched[i].link];
        const report::ExportRow& row = lists.rows[lists.matched[i].row];
        EXPECT_EQ(std::string(row.wzNo), link.wzKey2 == 1 ? "WZ/1/16" : "WZ/2/16") << "match " << i;
    }
    // The loop above checks nothing when the list is empty, so this keeps the test from passing
    // without a match.
    EXPECT_GE(lists.matched.count(), 2);
}

TEST_F(ExportRun, MoreMatchesThanCollectedRowsAreAllWritten) {
    // One line of quantity 1000, which prints as 1, linked three times: the matches outnumber the
    // rows, and room sized by the rows would be too small.
    run(linkedWz({1000}, 3));
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(report->lists.matched.count(), 3);
    EXPECT_EQ(lineCount(exportFile("M\\1605.csv")), 1u + 3u);
    // The row counts once per link: 3 pieces at 10.00 make 30.00 on a single line.
    EXPECT_EQ(exportFile("M\\r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tA\t3\t10.00\t30.00"}));
}

}  // namespace
