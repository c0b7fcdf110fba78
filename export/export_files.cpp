// The two export files: a detailed line per match (a row as a link names it) and a summary line per article and
// price, tab-separated, Windows-1250, CR LF, under EXPORT\<warehouse>\ in the data directory.
#include "export_files.h"

#include <algorithm>
#include <initializer_list>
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

using report::MessageLog;
using report::ReportOptions;
using report::ReportTables;
using report::WorkLists;

namespace {

const char* const cannotCreate = "Błąd utworzenia pliku w ścieżce."_mz;
const char* const cannotWrite = "Błąd zapisu pliku:\n\x02%s\x01"_mz;
const char* const writtenFile = "W pliku:\n\x02%s\x01\nzapisano %d pozycji."_mz;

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
bool buildPath(const ReportTables& tables, const ReportOptions& options, const char* filePrefix, ExportPath& path) {
    const std::string dataDirectory = host::dataDirectory();
    host::loadWarehouse(options.sourceWarehouse);
    const std::string warehouse(host::w3::name(tables.w3Rec));
    const std::string period = periodName(options.periodFrom);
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

// The folder of an export file, with its closing '\\'.
host::FixedText<maxPathLength> folderOf(const ExportPath& path) {
    host::FixedText<maxPathLength> folder;
    folder.format("%.*s", static_cast<int>(path.nameStart), path.windows.c_str());
    return folder;
}

void removeLeftoverTemporaries(const ExportPath& path) {
    const std::string_view finalName = std::string_view(path.windows).substr(path.nameStart);
    host::FixedText<16> pattern;
    pattern.format("~%c*%.*s", finalName[0], static_cast<int>(temporaryExtension.size()), temporaryExtension.data());
    host::platform::removeUnusedFiles(folderOf(path).c_str(), pattern.c_str(), &isTemporaryNameOf, &finalName,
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

// An export file on its way: written whole under its temporary name, then put in place, and
// then its message, in that order, so that the two files of a run can be put in place together.
class PendingFile {
public:
    // Writes the file under a temporary name beside its place; ready() tells whether it is.
    template <class Entries, class Format>
    void write(const ReportTables& tables, const ReportOptions& options, const Entries& entries, const char* filePrefix,
               const char* header, Format formatLine) {
        count_ = entries.count();
        if (!entries.hasRoom()) return;  // outcome noData
        // The path is built before any file exists: without memory for it, no file is touched.
        outcome_ = Outcome::notCreated;
        if (!findPlace(tables, options, filePrefix)) return;
        if (progress_) {
            progress_->stage = FileProgress::Stage::named;
            progress_->path.assign(path_.mazovia.c_str());
        }
        try {
            if (!claimTemporary()) return;
            writeTemporary(entries, header, formatLine);
        } catch (const std::bad_alloc&) {
            // A line that could not be built: the file is not whole, and goes as a failed write.
            outcome_ = Outcome::notWritten;
            temporary_.remove();
        }
    }

    bool ready() const { return outcome_ == Outcome::ready; }
    const ExportPath& path() const { return path_; }

    // Over the previous file, when ready; a file that cannot be put in place is a failed write.
    void putInPlace() {
        if (!ready()) return;
        outcome_ = temporary_.putInPlace(bytes_, path_.windows) ? Outcome::written : Outcome::notWritten;
        if (outcome_ != Outcome::written) temporary_.remove();
        if (outcome_ == Outcome::written && progress_) {
            progress_->stage = FileProgress::Stage::placed;
            progress_->count = count_;
        }
    }
    // A ready file that may not be put in place: the previous file stays, as after a failed write.
    void abandon() {
        if (!ready()) return;
        temporary_.remove();
        outcome_ = Outcome::notWritten;
    }

    // Says what became of the file.
    FileResult tell(const MessageLog& log) {
        host::FixedText<1023> message;
        switch (outcome_) {
            case Outcome::noData:
                log.logMessage("Brak danych?");
                told();
                return FileResult::noData;
            case Outcome::notCreated:
                log.logMessage(cannotCreate);
                told();
                return FileResult::notCreated;
            case Outcome::written:
                message.format(writtenFile, path_.mazovia.c_str(), count_);
                log.logMessage(message.c_str());
                told();
                return FileResult::written;
            case Outcome::ready:
            case Outcome::notWritten:
                break;
        }
        abandon();
        message.format(cannotWrite, path_.mazovia.c_str());
        log.logMessage(message.c_str());
        told();
        return FileResult::notWritten;
    }

    // Where the run keeps how far the file came; none by default.
    void keepProgressIn(FileProgress* progress) { progress_ = progress; }

private:
    // The file's path; false when it does not fit, or there was no memory to build it.
    bool findPlace(const ReportTables& tables, const ReportOptions& options, const char* filePrefix) {
        try {
            return buildPath(tables, options, filePrefix, path_);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // The missing folders made, the leftovers of stopped runs removed, and a temporary name of
    // this run's own claimed; false when no name could be had.
    bool claimTemporary() {
        makeDirectories(path_);
        removeLeftoverTemporaries(path_);
        return temporary_.claim(path_);
    }

    // The header and a line per entry under the temporary name, closed; then the file is ready,
    // with the bytes it takes on disk: nothing the host answers while writing is taken as
    // proof, the file's size on disk is.
    template <class Entries, class Format>
    void writeTemporary(const Entries& entries, const char* header, Format formatLine) {
        uint64_t bytes = 0;
        {
            host::HostStream file(host::openHostFile(temporary_.path().c_str(), "wt"));
            if (!file) {
                temporary_.remove();
                return;
            }
            outcome_ = Outcome::notWritten;
            Line line;
            line.assign(header);
            bytes += writeLine(file.get(), line);
            for (int32_t i = 0; i < count_; ++i) {
                formatLine(entries[i], line);
                bytes += writeLine(file.get(), line);
            }
        }  // closed before it is measured
        bytes_ = bytes;
        outcome_ = Outcome::ready;
    }

    void told() {
        if (progress_) progress_->stage = FileProgress::Stage::told;
    }

    enum class Outcome { noData, notCreated, notWritten, ready, written };
    Outcome outcome_ = Outcome::noData;
    FileProgress* progress_ = nullptr;
    ExportPath path_;
    TemporaryFile temporary_;
    uint64_t bytes_ = 0;
    int32_t count_ = 0;
};

// The lock of an export folder, held while a run puts its files in place: a run on another
// workstation waits for it, so that the two files left are always one run's. The system lets
// go of it when the process ends, however it ends.
constexpr std::string_view lockFileName = "ExportWZDorv.lck";
constexpr uint32_t lockWaitMilliseconds = 10000;

class FolderLock {
public:
    explicit FolderLock(const ExportPath& fileInFolder) {
        host::FixedText<maxPathLength + lockFileName.size()> path;
        path.format("%s%.*s", folderOf(fileInFolder).c_str(), static_cast<int>(lockFileName.size()), lockFileName.data());
        lock_ = host::platform::holdLockFile(path.c_str(), lockWaitMilliseconds);
    }
    ~FolderLock() {
        if (lock_) host::platform::releaseLockFile(lock_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return lock_ != nullptr; }

private:
    void* lock_ = nullptr;
};

// Puts the ready ones of the files in place, one after the other under their folder's lock;
// without the lock none is put in place.
void putInPlace(std::initializer_list<PendingFile*> files) {
    PendingFile* first = nullptr;
    for (PendingFile* f : files)
        if (!first && f->ready()) first = f;
    if (!first) return;
    const FolderLock lock(first->path());
    for (PendingFile* f : files) {
        if (lock.held()) f->putInPlace();
        else f->abandon();
    }
}

// The files' parts of a run: where they go (the warehouse's record, the options) and what they
// hold (the lists).
struct FileSources {
    const ReportTables& tables;
    const ReportOptions& options;
    const WorkLists& lists;
};

void writeDetail(const FileSources& run, PendingFile& file) {
    const WorkLists& lists = run.lists;
    file.write(
        run.tables, run.options, lists.matched, "",
        "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\t"
        "CENA JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\t"
        "WARTOŚĆ NETTO\n"_mz,
        [&lists](const report::MatchedLine& m, Line& line) {
            const report::ExportRow& r = lists.rows[m.row];
            const report::KeptLink& link = lists.links[m.link];
            line.format("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", column(link.invoiceNo).c_str(),
                        column(r.wzNo).c_str(), column(r.placeText).c_str(),
                        column(r.articleIndex).c_str(), column(r.articleName).c_str(),
                        quantityText(r.quantity).c_str(), moneyText(r.unitPrice).c_str(),
                        column(r.placeName).c_str(), column(r.placeSymbol).c_str(),
                        column(link.orderNo.c_str()).c_str(), moneyText(r.netValue).c_str());
        });
}

void writeSummary(const FileSources& run, PendingFile& file) {
    file.write(
        run.tables, run.options, run.lists.summary, "r",
        "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n"_mz,
        [](const report::SummaryLine& l, Line& line) {
            line.format("%s\t%s\t%s\t%s\t%s\n", column(l.articleIndex).c_str(),
                        column(l.articleName).c_str(), quantityText(l.quantity).c_str(),
                        moneyText(l.unitPrice).c_str(),
                        moneyText(l.netValue).c_str());
        });
}

template <class Write>
FileResult writeOne(const FileSources& run, const MessageLog& log, Write write) {
    PendingFile file;
    write(run, file);
    putInPlace({&file});
    return file.tell(log);
}

}  // namespace

FileResult writeDetailFile(const ReportTables& tables, const ReportOptions& options, const WorkLists& lists,
                           const MessageLog& log) {
    return writeOne({tables, options, lists}, log, writeDetail);
}

FileResult writeSummaryFile(const ReportTables& tables, const ReportOptions& options, const WorkLists& lists,
                            const MessageLog& log) {
    return writeOne({tables, options, lists}, log, writeSummary);
}

ExportFilesResult writeExportFiles(const ReportTables& tables, const ReportOptions& options, const WorkLists& lists,
                                   const MessageLog& log, FilesProgress* progress) {
    const FileSources run{tables, options, lists};
    PendingFile detail, summary;
    if (progress) {
        detail.keepProgressIn(&progress->detail);
        summary.keepProgressIn(&progress->summary);
    }
    writeDetail(run, detail);
    writeSummary(run, summary);
    putInPlace({&detail, &summary});
    const FileResult detailResult = detail.tell(log);
    return {detailResult, summary.tell(log)};
}

const char* const wroteFile = writtenFile;
const char* const cannotWriteFile = cannotWrite;

bool exportFileName(const ReportTables& tables, const ReportOptions& options, bool summary,
                    host::FixedText<maxPathLength>& path) {
    try {
        ExportPath built;
        if (!buildPath(tables, options, summary ? "r" : "", built)) return false;
        path.assign(built.mazovia.c_str());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace exporting
