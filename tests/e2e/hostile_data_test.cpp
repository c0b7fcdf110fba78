// Hostile and random data: option files of every length, host texts without terminators,
// notes and order numbers at their limits, amounts at their extremes, and random payers. Each
// run keeps every line of the files well-formed and holds nothing afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_checks.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/context.h"

namespace {

using testing_support::hex;
using testing_support::Json;
using testing_support::Run;

// Every CSV under EXPORT: CR LF lines of 11 (detail) or 5 (summary, name "r...") columns.
int checkExportFiles(const std::string& dir) {
    int files = 0;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files += checkExportFiles(path);
            continue;
        }
        ++files;
        const std::size_t columns = name[0] == 'r' ? 5 : 11;
        const std::string text = testing_support::readFile(path).value_or("");
        std::size_t start = 0, line = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << path << ": a line without CR LF";
                break;
            }
            const std::string row = text.substr(start, end - start);
            EXPECT_EQ(row.find_first_of("\r\n"), std::string::npos) << path << " line " << line;
            EXPECT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), '\t')) + 1, columns)
                << path << " line " << line << ": " << row;
            start = end + 2;
            ++line;
        }
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return files;
}

// No crash, no fault of the plug-in, nothing held after any step, well-formed files.
int expectSound(const Run& run, const std::string& what) {
    CONTEXT(what);
    testing_support::expectRanThroughHoldingNothing(run, testing_support::Faults::injectedOnly);
    return checkExportFiles(run.outDir + "\\data\\EXPORT");
}

Json base() { return testing_support::fixture("faults/full_run.json"); }

TEST(HostileData, OptionFilesOfEveryLengthAndRandomContent) {
    std::mt19937 random(20161218);
    for (int length = 0; length <= 200; ++length) {
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
        for (bool silent : {true, false}) {
            Json scenario = base();
            scenario.erase("options");
            scenario["files"]["ExportWZDorv.dat"]["hex"] = hex(bytes);
            scenario["host"]["silent"] = silent;
            // Whatever the options say: settings shown and left, report cancelled.
            scenario["steps"][2]["keys"] = silent ? Json::array() : Json{"F11", "Esc", "Esc"};
            scenario["steps"][3]["keys"] = Json::array();
            scenario["steps"][4].erase("keys");
            const auto run = testing_support::runScenarioText("options-" + std::to_string(length), scenario.dump());
            expectSound(run, "options file of " + std::to_string(length) + " bytes" + (silent ? ", silent" : ""));
        }
    }
}

TEST(HostileData, HostTextsWithoutTerminators) {
    // The same run with terminated texts: how many rows the detail file has.
    const auto terminated = testing_support::runScenarioText("terminated", base().dump());
    ASSERT_EQ(terminated.exitStatus, 0) << terminated.error;
    // The detail file wherever the run put it: the folder takes the warehouse's name as the
    // host's record gives it, unterminated too.
    const auto rowsOf = [](const testing_support::Run& run) {
        std::string detail;
        int found = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(run.outDir + "\\data\\EXPORT"))
            if (entry.path().filename() == "1605.csv") {
                ++found;
                std::ifstream file(entry.path(), std::ios::binary);
                detail.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            }
        EXPECT_EQ(found, 1) << "one detail file";
        std::istringstream rows(detail);
        std::vector<std::string> lines;
        for (std::string row; std::getline(rows, row);) lines.push_back(row);
        return lines;
    };
    const std::size_t terminatedRows = rowsOf(terminated).size();
    ASSERT_GT(terminatedRows, 1u) << "the run exports rows";

    Json scenario = base();
    scenario["faults"]["unterminatedTexts"] = true;
    const auto run = testing_support::runScenarioText("unterminated", scenario.dump());
    EXPECT_EQ(expectSound(run, "unterminated texts"), 2);
    // Every row of the run, and no column runs into the next field: the invoice number keeps
    // to its 16 characters.
    const auto rows = rowsOf(run);
    ASSERT_EQ(rows.size(), terminatedRows) << "the header and each row of the terminated run";
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, rows[i].find('\t')), "FV/31/16ZZZZZZZZ");
    // The hook was called and wrote its order number: the note stays 100 characters and its
    // zero byte.
    const auto hooks = run.of("recordHook");
    ASSERT_EQ(hooks.size(), 1u);
    const std::string note = hooks[0]["note"];
    EXPECT_EQ(note.rfind("Nr zam.:ZAM/1;", 0), 0u) << note;
    EXPECT_LE(note.size(), 100u);
}

TEST(HostileData, NotesAndOrderNumbersAtTheirLimits) {
    const std::string forty(40, '4'), longer(60, '6');
    // A note and the order number the prompt offers for it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Nr zam.:" + forty + ";" + std::string(51, 'x'), forty},
        {"Nr zam.:" + longer, std::string(40, '6')},
        {std::string(92, 'a') + "Nr zam.:", ""},
        {";Nr zam.:;" + std::string(90, ';'), ""},
        {"Nr zam.:" + std::string(92, ':'), std::string(40, ':')},
        {"Uwagi: pilne Nr zam.:XYZ;reszta", "XYZ"},  // the text after the marker, not after the first ':'
        {std::string(100, 'n'), ""},
        {"", ""},
    };
    auto padded = [](const std::string& t, std::size_t n) {
        std::string p = t.substr(0, n);
        p.resize(n, ' ');
        return p;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Json scenario = base();
        const std::string& note = cases[i].first;
        scenario["documents"][0]["note"] = note;
        scenario["documents"][3]["links"][0]["note"] = note + note + note;  // up to 300
        if (note.size() * 3 > 300) scenario["documents"][3]["links"][0]["note"] = (note + note + note).substr(0, 300);
        scenario["steps"][3]["keys"] = {"F12"};  // the prompt accepted as prefilled
        const auto run = testing_support::runScenarioText("note-" + std::to_string(i), scenario.dump());
        expectSound(run, "note " + std::to_string(i));
        const auto hooks = run.of("recordHook");
        ASSERT_EQ(hooks.size(), 1u);
        // Accepted as offered: the head in 50 characters, then the old second half in 50.
        const std::string expected = padded("Nr zam.:" + cases[i].second + ";", 50) +
                                     padded(note.size() > 50 ? note.substr(50) : "", 50);
        EXPECT_EQ(hooks[0]["note"], expected) << note;
    }
}

TEST(HostileData, QuantitiesAndAmountsAtTheirExtremes) {
    const Json quantities = {2147483647, -2147483647 - 1, 0, -1, 999, -999};
    const Json amounts = {"NaN", "Infinity", "-Infinity", 1e308, -1e308, 5e-324, -0.0, 0, 123456789012345678.0};
    Json scenario = base();
    Json lines = Json::array();
    for (const auto& q : quantities)
        for (const auto& a : amounts)
            lines.push_back({{"article", 7}, {"name", "X"}, {"quantity", q}, {"warehouse", 1}, {"value176", a}, {"price192", a}});
    scenario["documents"][0]["lines"] = lines;
    const auto run = testing_support::runScenarioText("extremes", scenario.dump());
    EXPECT_EQ(expectSound(run, "extremes"), 2);
    // Each line as written, in the document's order: a line of quantity 0 is not exported,
    // 1e308 ten-thousandths are written out in full.
    const std::vector<std::string> quantityTexts = {"2147483.647", "-2147483.648", "-0.001", "0.999", "-0.999"};
    const std::string huge =
        "1000000000000000061069977648036450690421308570451586381271912877069914542150154105446189560324377055"
        "6638739353307444575741831722668719553462632031991253638597235713480763688482477422747721569639692426"
        "7388052576431765888674531191918702488529439673180236414868522832740098749547688806532473034780971274"
        "07616.00";
    const std::vector<std::string> amountTexts = {"nan", "inf", "-inf", huge, "-" + huge, "0.00", "0.00", "0.00",
                                                  "12345678901234.57"};
    std::vector<std::string> expected, written;
    for (const auto& q : quantityTexts)
        for (const auto& a : amountTexts) expected.push_back(q + "\t" + a + "\t" + a);
    std::istringstream detail(testing_support::dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv").value_or(""));
    for (std::string row; std::getline(detail, row);) {
        std::vector<std::string> columns;
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1)
            columns.push_back(row.substr(start, (end = row.find_first_of("\t\r", start)) - start));
        if (columns.size() > 10 && columns[1] == "WZ/101/16")  // quantity, unit price, net value
            written.push_back(columns[5] + "\t" + columns[6] + "\t" + columns[10]);
    }
    EXPECT_EQ(written, expected);
}

// Random payers: notes of random text with the marker and separators, random links, random
// amounts; a fixed seed, as many as finish well inside a minute.
TEST(HostileData, RandomPayers) {
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"Nr zam.:", ";", ":", "\t", " ", "ZAM/", "ąę", "ŁÓDŹ", "x", "42", "\n"};
    auto text = [&](std::size_t most) {
        std::string t;
        while (t.size() < most) {
            const std::string& p = pieces[random() % pieces.size()];
            if (t.size() + p.size() > most || random() % 8 == 0) break;
            t += p;
        }
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        Json scenario = base();
        Json documents = Json::array();
        const int wz = 1 + static_cast<int>(random() % 6);
        for (int d = 0; d < wz; ++d) {
            Json lines = Json::array();
            for (int l = 0, n = static_cast<int>(random() % 5); l < n; ++l)
                lines.push_back({{"article", 7 + static_cast<int>(random() % 3)}, {"name", text(60)},
                                 {"quantity", static_cast<int>(random() % 200000) - 50000},
                                 {"warehouse", 1 + static_cast<int>(random() % 2)},
                                 {"value176", static_cast<double>(random() % 10000000) / 7.0},
                                 {"price192", static_cast<double>(random() % 100000) / 3.0}});
            documents.push_back({{"key", 1001 + d}, {"key2", 1}, {"type", "WZ"}, {"number", text(30)},
                                 {"date", "2016-05-03"}, {"counterparty", random() % 4 ? 501 : 502},
                                 {"recipient", random() % 2 ? 0 : 502}, {"note", text(100)}, {"lines", lines}});
        }
        Json links = Json::array();
        for (int k = 0, n = static_cast<int>(random() % 10); k < n; ++k)
            links.push_back({{"kind", random() % 5 ? 4 : 3}, {"note", text(300)}, {"wzNumber", text(20)},
                             {"wzKey", 1001 + static_cast<int>(random() % (wz + 1))}, {"wzKey2", 1}});
        documents.push_back({{"key", 2001}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", text(16)},
                             {"date", "2016-05-20"}, {"counterparty", 501}, {"links", links}});
        scenario["documents"] = documents;
        scenario["steps"][3]["document"] = 1001;
        scenario["steps"][3]["keys"] = Json::array();  // a prompt, if any, takes no key: script error only
        const auto run = testing_support::runScenarioText("random-" + std::to_string(round), scenario.dump());
        expectSound(run, "round " + std::to_string(round));
    }
}

}  // namespace
