#pragma once
// The export files' texts as a test expects them: the two headers, lines as a text-mode file
// writes them, the files a run leaves under a folder.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/windows_text.h"

namespace unit {

inline const std::string detailHeader =
    "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA "
    "JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\tWARTOŚĆ NETTO\n";
inline const std::string summaryHeader = "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n";

// Lines as a text-mode file writes them: CR LF, Windows-1250.
inline std::string fileOf(const std::string& header, const std::vector<std::string>& lines) {
    std::string text = header;
    for (const auto& l : lines) text += l + "\n";
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return testing_support::windows1250(crlf);
}

// The delivery place of the payer's own counterparty and the fixtures' warehouse folder.
inline const std::string dorv = "Płock, ul. Długa 1\t";
inline const std::string warehouseDir = "MAGAZYN GŁÓWNY\\";

inline std::size_t lineCount(const std::optional<std::string>& file) {
    return file ? static_cast<std::size_t>(std::count(file->begin(), file->end(), '\n')) : 0;
}

// The names of the files under a folder and its subfolders, sorted.
inline std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace unit
