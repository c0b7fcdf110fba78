#pragma once
// What a run left and how the tests read it: files as bytes, bytes as a scenario's hex, the
// messages shown and the lines logged. Shared by the unit and end-to-end tests.
#include <optional>
#include <string>
#include <vector>

#include "scenario_run.h"

namespace testing_support {

// Bytes as a scenario's "hex" (two lower-case digits a byte), and back.
std::string hex(const std::string& bytes);
std::string bytesOfHex(const std::string& hex);

// A whole file as bytes; nothing when it cannot be opened. The path is the system's (ANSI).
std::optional<std::string> readFile(const std::string& path);

// A file under the data directory of the run whose outputs are in outDir, named in UTF-8 with
// "\" between its parts; the name on disk is its Windows-1250 form, as the plug-in's ANSI
// calls make it.
std::optional<std::string> dataFile(const std::string& outDir, const std::string& name);
std::optional<std::string> dataFile(const Run& run, const std::string& name);

// The texts of the message boxes, in order.
std::vector<std::string> messageTexts(const std::vector<Json>& messageBoxes);
std::vector<std::string> messageTexts(const Run& run);
bool shown(const Run& run, const std::string& text);

// The lines of the run's log (ExportWZDorv.log), without their date and time.
std::vector<std::string> loggedLines(const Run& run);

}  // namespace testing_support
