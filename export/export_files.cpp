// The two export files: a detailed line per match (a row as a link names it) and a summary line per article and
// price, tab-separated, Windows-1250, CR LF, under EXPORT\<warehouse>\ in the data directory.
#include <algorithm>
#include <string>
#include <string_view>

#include "export_path.h"
#include "host/code_pages.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/host_file.h"
#include "host/mazovia.h"
#include "host/tables.h"
#include "host/windows_services.h"
#include "money.h"
#include "quantity.h"
#include "report/report_object.h"

using namespace host::literals;

namespace exporting {

using report::CExportWZDorv;

namespace {

const char* const cannotCreate = "Błąd utworzenia pliku w ścieżce."_mz;
const char* const cannotWrite = "Błąd zapisu pliku:\n\x02%s\x01"_mz;

// A text column: a tab, CR or LF inside it would shift the columns.
std::string column(const char* text) {
    std::string c(text);
    for (char& ch : c)
        if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
    return c;
}

std::string windowsText(const std::string& mazovia) {
    std::string text = mazovia;
    host::convertCodePage(text.data(), mazovia.c_str(), host::mazoviaCodePage, host::windowsCodePage);
    return text.c_str();
}

// The forms of one export file's path: Mazovia for the message, naming the file on disk;
// Windows for the system; and the temporary file beside it that is written first.
struct ExportPath {
    std::string mazovia;
    std::string windows;
    std::string temporary;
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
    const std::string windowsWarehouse = windowsText(warehouse), windowsPeriod = windowsText(period);
    const std::string extension(exporting::exportExtension);

    path.mazovia = dataDirectory + "EXPORT\\" + exporting::shownComponent(warehouse, windowsWarehouse) + "\\" +
                   tail + exporting::shownComponent(period, windowsPeriod) + extension;
    path.windows = windowsText(dataDirectory) + "EXPORT\\" + exporting::safeComponent(windowsWarehouse) + "\\" +
                   tail + exporting::safeComponent(windowsPeriod) + extension;
    path.temporary = path.windows.substr(0, path.windows.size() - extension.size()) +
                     std::string(exporting::temporaryExtension);
    path.exportDirectoryEnd = windowsText(dataDirectory).size();
    return path.mazovia.size() <= exporting::maxPathLength &&
           path.windows.size() <= exporting::maxPathLength;
}

// Makes the missing directories under the data directory, then opens the temporary file in
// text mode.
void* openExportFile(const ExportPath& path) {
    host::FixedText<exporting::maxPathLength> buffer;
    buffer.assign(path.temporary.c_str());
    char* text = buffer.data();
    for (std::size_t i = path.exportDirectoryEnd; text[i] != '\0'; ++i) {
        if (text[i] != '\\' || i == 0 || text[i - 1] == ':') continue;
        text[i] = '\0';
        host::platform::makeDirectory(text);
        text[i] = '\\';
    }
    return host::openHostFile(buffer.c_str(), "wt");
}

// The temporary file until it is moved over the final name; removed on every other way out.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path) : path_(path) {}
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // True when the file on disk holds exactly `bytes` bytes and now lies under `finalPath`.
    bool putInPlace(uint64_t bytes, const std::string& finalPath) {
        if (host::platform::fileSize(path_.c_str()) != bytes || !host::platform::replaceFile(path_.c_str(), finalPath.c_str()))
            return false;
        moved_ = true;
        return true;
    }
    void remove() {
        if (!moved_) host::platform::removeFile(path_.c_str());
        moved_ = true;
    }

private:
    std::string path_;
    bool moved_ = false;
};

using Line = host::FixedText<4095>;

// Writes the line; answers the bytes it takes on disk, where text mode writes each LF as CR LF.
uint64_t writeLine(void* file, Line& line) {
    host::convertCodePage(line.data(), line.c_str(), host::mazoviaCodePage, host::windowsCodePage);
    line.terminate();
    host::writeFormatted(file, "%s", line.c_str());
    const std::string_view text(line.c_str());
    return text.size() + static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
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
    // Nothing the host answers while writing is taken as proof: the file's size on disk is.
    TemporaryFile temporary(path.temporary);
    uint64_t bytes = 0;
    {
        host::HostStream file(openExportFile(path));
        if (!file) {
            report.logMessage(cannotCreate);
            return 1;
        }
        Line line;
        line.assign(header);
        bytes += writeLine(file.get(), line);
        for (int32_t i = 0; i < count; ++i) {
            formatLine(entries[i], line);
            bytes += writeLine(file.get(), line);
        }
    }  // closed before it is measured
    host::FixedText<1023> message;
    if (!temporary.putInPlace(bytes, path.windows)) {
        temporary.remove();
        message.format(cannotWrite, path.mazovia.c_str());
        report.logMessage(message.c_str());
        return 1;
    }
    message.format("W pliku:\n\x02%s\x01\nzapisano %d pozycji.", path.mazovia.c_str(), count);
    report.logMessage(message.c_str());
    return 0;
}

}  // namespace

}  // namespace exporting

namespace report {

// The member steps below use the helpers above.
using namespace exporting;

int CExportWZDorv::writeDetailFile() {
    return writeFile(
        *this, matched.data(), matched.count(), "",
        "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\t"
        "CENA JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\t"
        "WARTOŚĆ NETTO\n"_mz,
        [this](const report::MatchedLine& m, Line& line) {
            const report::ExportRow& r = rows[m.row];
            const report::KeptLink& link = links[m.link];
            line.format("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", column(link.invoiceNo).c_str(),
                        column(r.wzNo).c_str(), column(r.placeText).c_str(),
                        column(r.articleIndex).c_str(), column(r.articleName).c_str(),
                        exporting::quantityText(r.quantity).c_str(), exporting::moneyText(r.unitPrice).c_str(),
                        column(r.placeName).c_str(), column(r.placeSymbol).c_str(),
                        column(link.orderNo).c_str(), exporting::moneyText(r.netValue).c_str());
        });
}

int CExportWZDorv::writeSummaryFile() {
    return writeFile(
        *this, summary.data(), summary.count(), "r",
        "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n"_mz,
        [](const report::SummaryLine& l, Line& line) {
            line.format("%s\t%s\t%s\t%s\t%s\n", column(l.articleIndex).c_str(),
                        column(l.articleName).c_str(), exporting::quantityText(l.quantity).c_str(),
                        exporting::moneyText(l.unitPrice).c_str(),
                        exporting::moneyText(l.netValue).c_str());
        });
}

}  // namespace report
