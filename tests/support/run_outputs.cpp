/*
 * Turns what a run left on disk and in its transcript into plain strings and lists. The overloads
 * taking a Run fetch its outDir or its messageBox events and pass them on; shown and loggedLines
 * build on these readers.
 */
#include "run_outputs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "windows_text.h"

namespace testing_support {

std::string hex(const std::string& bytes) {
    std::string h;
    char two[3];
    for (unsigned char c : bytes) std::snprintf(two, sizeof two, "%02x", c), h += two;
    return h;
}

std::string bytesOfHex(const std::string& hex) {
    std::string bytes;
    // An odd digit at the end is dropped: "0a1" gives the one byte 0a.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::optional<std::string> dataFile(const std::string& outDir, const std::string& name) {
    return readFile(outDir + "\\data\\" + windows1250(name));
}

std::optional<std::string> dataFile(const Run& run, const std::string& name) { return dataFile(run.outDir, name); }

std::vector<std::string> messageTexts(const std::vector<Json>& messageBoxes) {
    std::vector<std::string> texts;
    for (const Json& box : messageBoxes) texts.push_back(box["text"]);
    return texts;
}

std::vector<std::string> messageTexts(const Run& run) { return messageTexts(run.of("messageBox")); }

bool shown(const Run& run, const std::string& text) {
    const auto texts = messageTexts(run);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<std::string> loggedLines(const Run& run) {
    std::vector<std::string> lines;
    // A run without a log gives no lines, just as an empty log does.
    const std::string log = dataFile(run, "ExportWZDorv.log").value_or("");
    // Only text closed by \r\n counts as a line; each loses 18 characters: 8 of date, a hyphen, 8
    // of time and a space.
    for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(log.substr(start + 18, end - start - 18));  // "16.05.17-09:15:00 "
    return lines;
}

}  // namespace testing_support
