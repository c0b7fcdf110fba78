// The two export files: a detailed line per match (a row as a link names it) and a summary line per article and
// price, tab-separated, Windows-1250, CR LF, under EXPORT\<warehouse>\ in the data directory.
#include "export_files.h"

#include <algorithm>
#include <new>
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
// Windows for the system.
struct ExportPath {
    std::string mazovia;
    std::string windows;
    std::size_t exportDirectoryEnd = 0;  // where the part under the data directory starts
    std::size_t nameStart = 0;           // where the file's name starts in `windows`
};

// Data directory, EXPORT, the source warehouse's name, then the file name; false when the
// path does not fit.
bool buildPath(CExportWZDorv& report, const char* filePrefix, ExportPath& path) {
    const std::string dataDirectory = host::dataDirectory();
    host::loadWarehouse(report.options.sourceWarehouse);
    const std::string warehouse(host::w3::name(report.w3Rec));
    const std::string period = periodName(report.options.periodFrom);
    const std::string tail = std::string(filePrefix);
    const std::string windowsWarehouse = windowsText(warehouse), windowsPeriod = windowsText(period);
    const std::string extension(exportExtension);

    path.mazovia = dataDirectory + "EXPORT\\" + shownComponent(warehouse, windowsWarehouse) + "\\" +
                   tail + shownComponent(period, windowsPeriod) + extension;
    path.windows = windowsText(dataDirectory) + "EXPORT\\" + safeComponent(windowsWarehouse) + "\\" +
                   tail + safeComponent(windowsPeriod) + extension;
    path.exportDirectoryEnd = windowsText(dataDirectory).size();
    path.nameStart = path.windows.rfind('\\') + 1;
    const std::size_t temporaryLength =
        path.nameStart + temporaryNameLength(path.windows.size() - path.nameStart);
    return path.mazovia.size() <= maxPathLength && path.windows.size() <= maxPathLength &&
           temporaryLength <= maxPathLength;
}

// Makes the missing directories under the data directory.
void makeDirectories(const ExportPath& path) {
    host::FixedText<maxPathLength> buffer;
    buffer.assign(path.windows.c_str());
    char* text = buffer.data();
    for (std::size_t i = path.exportDirectoryEnd; i < path.nameStart; ++i) {
        if (text[i] != '\\' || i == 0 || text[i - 1] == ':') continue;
        text[i] = '\0';
        host::platform::makeDirectory(text);
        text[i] = '\\';
    }
}

// The temporary file, a name of this run's own beside the final file, until it is moved over
// the final name; removed on every other way out. Another run, or a file left by a run that
// ended before its clean-up, holds other names.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file under a name nobody has; false when no name could be had.
    bool claim(const ExportPath& path) {
        constexpr std::string_view letters = "0123456789abcdefghijklmnopqrstuvwxyz";
        const std::size_t nameLength = path.windows.size() - path.nameStart;
        const std::size_t random = temporaryNameLength(nameLength) - temporaryFixedLength;
        path_.assign(path.windows, 0, path.nameStart);
        path_ += '~';
        path_ += path.windows[path.nameStart];
        const std::size_t randomStart = path_.size();
        path_.append(random, '0');
        path_ += temporaryExtension;
        for (int attempt = 0; attempt < 64; ++attempt) {
            uint32_t bits = 0;
            for (std::size_t i = 0; i < random; ++i) {
                if (i % 6 == 0) bits = host::platform::changingBits();
                path_[randomStart + i] = letters[bits % letters.size()];
                bits /= static_cast<uint32_t>(letters.size());
            }
            switch (host::platform::claimNewFile(path_.c_str())) {
                case host::platform::Claim::created:
                    claimed_ = true;
                    return true;
                case host::platform::Claim::taken:
                    continue;
                case host::platform::Claim::failed:
                    return false;
            }
        }
        return false;
    }
    const std::string& path() const { return path_; }

    // True when the file on disk holds exactly `bytes` bytes and now lies under `finalPath`.
    bool putInPlace(uint64_t bytes, const std::string& finalPath) {
        if (host::platform::fileSize(path_.c_str()) != bytes || !host::platform::replaceFile(path_.c_str(), finalPath.c_str()))
            return false;
        claimed_ = false;
        return true;
    }
    void remove() {
        if (claimed_) host::platform::removeFile(path_.c_str());
        claimed_ = false;
    }

private:
    std::string path_;
    bool claimed_ = false;
};

// Whether `name` is one of the temporary names of the final name `context` (a std::string_view):
// "~", its first character, lowercase letters or digits, ".tmp", exactly as long.
bool isTemporaryNameOf(const char* name, const void* context) {
    const std::string_view finalName = *static_cast<const std::string_view*>(context);
    const std::string_view candidate(name);
    const std::size_t length = temporaryNameLength(finalName.size());
    if (finalName.empty() || candidate.size() != length || candidate[0] != '~' || candidate[1] != finalName[0] ||
        !candidate.ends_with(temporaryExtension))
        return false;
    return std::all_of(candidate.begin() + 2, candidate.end() - static_cast<std::ptrdiff_t>(temporaryExtension.size()),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// A run that was stopped while writing leaves its temporary file: one of this file's temporary
// names beside it that no program holds open and nobody wrote for an hour is such a leftover.
constexpr uint32_t leftoverSeconds = 60 * 60;

void removeLeftoverTemporaries(const ExportPath& path) {
    const std::string directory = path.windows.substr(0, path.nameStart);
    const std::string_view finalName = std::string_view(path.windows).substr(path.nameStart);
    const std::string pattern = std::string("~") + finalName[0] + "*" + std::string(temporaryExtension);
    host::platform::removeUnusedFiles(directory.c_str(), pattern.c_str(), &isTemporaryNameOf, &finalName,
                                      leftoverSeconds);
}

using Line = host::FixedText<4095>;

// Writes the line; answers the bytes it takes on disk, where text mode writes each LF as CR LF.
uint64_t writeLine(void* file, Line& line) {
    host::convertCodePage(line.data(), line.c_str(), host::mazoviaCodePage, host::windowsCodePage);
    line.terminate();
    host::writeFormatted(file, "%s", line.c_str());
    const std::string_view text(line.c_str());
    return text.size() + static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

template <class Entries, class Format>
int writeFile(CExportWZDorv& report, const Entries& entries, const char* filePrefix, const char* header,
              Format formatLine) {
    const int32_t count = entries.count();
    if (!entries.hasRoom()) {
        report.logMessage("Brak danych?");
        return 1;
    }
    // The path is built before any file exists: without memory for it, no file is touched.
    ExportPath path;
    bool fits = false;
    try {
        fits = buildPath(report, filePrefix, path);
    } catch (const std::bad_alloc&) {
    }
    if (!fits) {
        report.logMessage(cannotCreate);
        return 1;
    }
    host::FixedText<1023> message;
    TemporaryFile temporary;
    try {
        makeDirectories(path);
        removeLeftoverTemporaries(path);
        if (!temporary.claim(path)) {
            report.logMessage(cannotCreate);
            return 1;
        }
        // Nothing the host answers while writing is taken as proof: the file's size on disk is.
        uint64_t bytes = 0;
        {
            host::HostStream file(host::openHostFile(temporary.path().c_str(), "wt"));
            if (!file) {
                temporary.remove();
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
        if (temporary.putInPlace(bytes, path.windows)) {
            message.format("W pliku:\n\x02%s\x01\nzapisano %d pozycji.", path.mazovia.c_str(), count);
            report.logMessage(message.c_str());
            return 0;
        }
    } catch (const std::bad_alloc&) {
        // A line that could not be built: the file is not whole, and goes as a failed write.
    }
    temporary.remove();
    message.format(cannotWrite, path.mazovia.c_str());
    report.logMessage(message.c_str());
    return 1;
}

}  // namespace

int writeDetailFile(CExportWZDorv& report) {
    return writeFile(
        report, report.matched, "",
        "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\t"
        "CENA JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\t"
        "WARTOŚĆ NETTO\n"_mz,
        [&report](const report::MatchedLine& m, Line& line) {
            const report::ExportRow& r = report.rows[m.row];
            const report::KeptLink& link = report.links[m.link];
            line.format("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", column(link.invoiceNo).c_str(),
                        column(r.wzNo).c_str(), column(r.placeText).c_str(),
                        column(r.articleIndex).c_str(), column(r.articleName).c_str(),
                        quantityText(r.quantity).c_str(), moneyText(r.unitPrice).c_str(),
                        column(r.placeName).c_str(), column(r.placeSymbol).c_str(),
                        column(link.orderNo.c_str()).c_str(), moneyText(r.netValue).c_str());
        });
}

int writeSummaryFile(CExportWZDorv& report) {
    return writeFile(
        report, report.summary, "r",
        "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n"_mz,
        [](const report::SummaryLine& l, Line& line) {
            line.format("%s\t%s\t%s\t%s\t%s\n", column(l.articleIndex).c_str(),
                        column(l.articleName).c_str(), quantityText(l.quantity).c_str(),
                        moneyText(l.unitPrice).c_str(),
                        moneyText(l.netValue).c_str());
        });
}

}  // namespace exporting
