// The two export files: a detailed line per matched row and a summary line per article and
// price, tab-separated, Windows-1250, CR LF, under EXPORT\<warehouse>\ in the data directory.
#include <string>

#include "export_path.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/records.h"
#include "money.h"
#include "quantity.h"
#include "plugin/windows_services.h"
#include "report/host_file.h"
#include "report/report_object.h"

using namespace host::literals;

namespace report {

namespace {

constexpr int32_t mazoviaCode = 1;
constexpr int32_t windowsCode = 3;
const char* const cannotCreate = "Błąd utworzenia pliku w ścieżce."_mz;

// A text column: a tab, CR or LF inside it would shift the columns.
std::string column(const char* text) {
    std::string c(text);
    for (char& ch : c)
        if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    return c;
}

std::string windowsText(const std::string& mazovia) {
    std::string text = mazovia;
    host::convertCodePage(text.data(), mazovia.c_str(), mazoviaCode, windowsCode);
    return text.c_str();
}

// Both forms of one export file's path: Mazovia for the message, Windows for the system.
struct ExportPath {
    std::string mazovia;
    std::string windows;
    std::size_t exportDirectoryEnd = 0;  // where the part under the data directory starts
};

// Data directory, EXPORT, the source warehouse's name, then the file name; false when the
// path does not fit.
bool buildPath(CExportWZDorv& report, const char* filePrefix, ExportPath& path) {
    const std::string dataDirectory = host::dataDirectory();
    host::loadWarehouse(report.options.sourceWarehouse);
    const std::string warehouse(host::w3::name(report.w3Rec));
    const std::string period = exporting::periodName(report.options.periodFrom);
    const std::string tail = std::string(filePrefix);

    path.mazovia = dataDirectory + "EXPORT\\" + exporting::safeComponent(warehouse) + "\\" + tail +
                   exporting::safeComponent(period) + ".csv";
    path.windows = windowsText(dataDirectory) + "EXPORT\\" +
                   exporting::safeComponent(windowsText(warehouse)) + "\\" + tail +
                   exporting::safeComponent(windowsText(period)) + ".csv";
    path.exportDirectoryEnd = windowsText(dataDirectory).size();
    return path.mazovia.size() <= exporting::maxPathLength &&
           path.windows.size() <= exporting::maxPathLength;
}

// Makes the missing directories under the data directory, then opens the file in text mode.
void* openExportFile(const ExportPath& path) {
    host::FixedText<exporting::maxPathLength> buffer;
    buffer.assign(path.windows.c_str());
    char* text = buffer.data();
    for (std::size_t i = path.exportDirectoryEnd; text[i] != '\0'; ++i) {
        if (text[i] != '\\' || i == 0 || text[i - 1] == ':') continue;
        text[i] = '\0';
        platform::makeDirectory(text);
        text[i] = '\\';
    }
    return openHostFile(buffer.c_str(), "wt");
}

using Line = host::FixedText<4095>;

void writeLine(void* file, Line& line) {
    host::convertCodePage(line.data(), line.c_str(), mazoviaCode, windowsCode);
    line.terminate();
    host::writeFormatted(file, "%s", line.c_str());
}

template <class Entry, class Format>
int writeFile(CExportWZDorv& report, const Entry* entries, int32_t count, const char* filePrefix,
              const char* header, Format formatLine) {
    if (!entries) {
        report.logMessage("Brak danych?");
        return 1;
    }
    ExportPath path;
    if (!buildPath(report, filePrefix, path)) {
        report.logMessage(cannotCreate);
        return 1;
    }
    {
        HostStream file(openExportFile(path));
        if (!file) {
            report.logMessage(cannotCreate);
            return 1;
        }
        Line line;
        line.assign(header);
        writeLine(file.get(), line);
        for (int32_t i = 0; i < count; ++i) {
            formatLine(entries[i], line);
            writeLine(file.get(), line);
        }
    }  // closed before the message
    host::FixedText<1023> message;
    message.format("W pliku:\n\x02%s\x01\nzapisano %d pozycji.", path.mazovia.c_str(), count);
    report.logMessage(message.c_str());
    return 0;
}

}  // namespace

int CExportWZDorv::writeDetailFile() {
    return writeFile(
        *this, matched, matchedCount, "",
        "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\t"
        "CENA JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\t"
        "WARTOŚĆ NETTO\n"_mz,
        [](const exporting::ExportRow& r, Line& line) {
            line.format("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", column(r.invoiceNo).c_str(),
                        column(r.wzNo).c_str(), column(r.placeText).c_str(),
                        column(r.articleIndex).c_str(), column(r.articleName).c_str(),
                        exporting::quantityText(r.quantity).c_str(), exporting::moneyText(r.unitPrice).c_str(),
                        column(r.placeName).c_str(), column(r.placeSymbol).c_str(),
                        column(r.orderNo).c_str(), exporting::moneyText(r.netValue).c_str());
        });
}

int CExportWZDorv::writeSummaryFile() {
    return writeFile(
        *this, summary, summaryCount, "r",
        "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n"_mz,
        [](const exporting::SummaryLine& l, Line& line) {
            line.format("%s\t%s\t%s\t%s\t%s\n", column(l.articleIndex).c_str(),
                        column(l.articleName).c_str(), exporting::quantityText(l.quantity).c_str(),
                        exporting::moneyText(l.unitPrice).c_str(),
                        exporting::moneyText(l.netValue).c_str());
        });
}

}  // namespace report
