// The two export files: a detailed line per match (a row as a link names it) and a summary line per article and
// price, tab-separated, Windows-1250, CR LF, under EXPORT\<warehouse>\ in the data directory.
#include "export_files.h"

#include <algorithm>
#include <cstring>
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
#include "report/lock_refusal.h"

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

// The run's journal in its export folder: "~", eight lowercase letters or digits, ".par". It is
// made before the run claims its first temporary name there, names each temporary name before
// it is claimed, and is held open by the run to its end, shared for reading only, so that
// nobody takes a live run's journal for a stopped one's. Once the run's files are whole and
// flushed, and before the first of them replaces its final file, it is marked ready. Each
// change is flushed. A stopped run's journal tells whoever next takes the folder's lock (a run,
// or the plug-in's initialisation) what to finish: the files of a ready one are put in place,
// the temporary files of another are removed (settleStoppedRuns). Windows-1250, CR LF: the
// header line, then for each file its final name, a tab and its temporary name, then "gotowe"
// once ready.
constexpr std::string_view journalHeader = "ExportWZDorv 1";
constexpr std::string_view journalReadyLine = "\r\ngotowe\r\n";  // after the line before it
constexpr std::string_view journalReady = journalReadyLine.substr(2, journalReadyLine.size() - 4);
constexpr std::string_view journalExtension = ".par";
constexpr std::size_t journalRandom = 8;
constexpr std::size_t journalMost = 4096;

class RunJournal {
public:
    RunJournal() = default;
    ~RunJournal() { finish(); }
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Names the temporary file `temporary` (its path) of the final name `finalName`; the
    // journal is made first when the run has none. False when it cannot be written.
    bool name(const std::string& temporary, std::string_view finalName) {
        const std::size_t nameStart = temporary.rfind('\\') + 1;
        if (!file_ && !make(temporary.substr(0, nameStart))) return false;
        if (temporary.compare(0, nameStart, folder_) != 0) return false;
        std::string line(finalName);
        line += '\t';
        line.append(temporary, nameStart);
        line += "\r\n";
        return append(line);
    }
    // The files it names are whole and flushed; false when that cannot be written.
    bool markReady() {
        try {
            return file_ && append(std::string(journalReady) + "\r\n");
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // The run is over: the journal goes, or with `keep` stays, ready, for its completion.
    void finish(bool keep = false) {
        if (!file_) return;
        host::platform::letGo(file_);
        file_ = nullptr;
        if (!keep) host::platform::removeFile(path_.c_str());
    }

private:
    bool make(const std::string& folder) {
        constexpr std::string_view letters = "0123456789abcdefghijklmnopqrstuvwxyz";
        folder_ = folder;
        for (int attempt = 0; attempt < 64; ++attempt) {
            path_ = folder + '~';
            uint32_t bits = 0;
            for (std::size_t i = 0; i < journalRandom; ++i) {
                if (i % 6 == 0) bits = host::platform::changingBits();
                path_ += letters[bits % letters.size()];
                bits /= static_cast<uint32_t>(letters.size());
            }
            path_ += journalExtension;
            if (path_.size() > maxPathLength) return false;
            switch (host::platform::createHeldFile(path_.c_str(), file_)) {
                case host::platform::Claim::created:
                    return append(std::string(journalHeader) + "\r\n");
                case host::platform::Claim::taken:
                    continue;
                case host::platform::Claim::failed:
                    return false;
            }
        }
        return false;
    }
    bool append(const std::string& text) {
        size_ += text.size();
        return size_ <= journalMost && host::platform::appendDurably(file_, text.data(), text.size());
    }

    void* file_ = nullptr;
    std::string path_, folder_;
    std::size_t size_ = 0;
};

// The temporary file, a name of this run's own beside the final file, until it is moved over
// the final name; removed on every other way out, and held open till then. Another run, or a
// file left by a run that ended before its clean-up, holds other names.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file under a name nobody has, named in the run's journal first; false when
    // no name could be had.
    bool claim(const ExportPath& path, RunJournal& journal) {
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
            if (host::platform::fileSize(path_.c_str())) continue;  // taken
            if (!journal.name(path_, std::string_view(path.windows).substr(path.nameStart))) return false;
            switch (host::platform::claimNewFile(path_.c_str())) {
                case host::platform::Claim::created:
                    claimed_ = true;
                    held_ = host::platform::holdOpen(path_.c_str());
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

    // True when the file on disk holds exactly `bytes` bytes and they are flushed to the disk.
    bool durable(uint64_t bytes) const {
        return host::platform::fileSize(path_.c_str()) == bytes && host::platform::flushFile(path_.c_str());
    }
    // True when the file now lies under `finalPath`.
    bool putInPlace(const std::string& finalPath) {
        if (!host::platform::replaceFile(path_.c_str(), finalPath.c_str())) return false;
        letGo();
        claimed_ = false;
        return true;
    }
    void remove() {
        letGo();
        if (claimed_) host::platform::removeFile(path_.c_str());
        claimed_ = false;
    }
    // Left on disk for the completion of its pair (see settleStoppedRuns).
    void keep() {
        letGo();
        claimed_ = false;
    }

private:
    void letGo() {
        host::platform::letGo(held_);
        held_ = nullptr;
    }

    std::string path_;
    bool claimed_ = false;
    void* held_ = nullptr;  // open from its claim on, so that no clean-up takes it for a leftover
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

// Whether `name` is a run journal's: "~", eight lowercase letters or digits, ".par".
bool isJournalName(std::string_view name) {
    if (name.size() != 1 + journalRandom + journalExtension.size() || name[0] != '~' || !name.ends_with(journalExtension))
        return false;
    return std::all_of(name.begin() + 1, name.begin() + 1 + static_cast<std::ptrdiff_t>(journalRandom),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

struct JournalSearch {
    const char* folder;
    bool found;
};

void noteStoppedJournal(const char* name, void* context) {
    auto& search = *static_cast<JournalSearch*>(context);
    if (search.found || !isJournalName(name) || std::strlen(search.folder) + std::strlen(name) > maxPathLength) return;
    host::FixedText<maxPathLength> path;
    path.format("%s%s", search.folder, name);
    char first;
    search.found = host::platform::readUnheld(path.c_str(), &first, 1).has_value();
}

// Whether a stopped run's journal lies in `folder` (one no run holds open), not yet settled.
bool stoppedJournalIn(const char* folder) {
    JournalSearch search{folder, false};
    host::platform::forEachFile(folder, "~*.par", &noteStoppedJournal, &search);
    return search.found;
}

void removeLeftoverTemporaries(const ExportPath& path) {
    // A stopped run's journal keeps its temporary files for its settling under the lock.
    if (stoppedJournalIn(folderOf(path).c_str())) return;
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
               const char* header, Format formatLine, RunJournal& journal) {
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
            if (!claimTemporary(journal)) return;
            writeTemporary(entries, header, formatLine);
        } catch (const std::bad_alloc&) {
            // A line that could not be built: the file is not whole, and goes as a failed write.
            outcome_ = Outcome::notWritten;
            temporary_.remove();
        }
    }

    bool ready() const { return outcome_ == Outcome::ready; }
    bool written() const { return outcome_ == Outcome::written; }
    const ExportPath& path() const { return path_; }

    // A ready file proved whole on disk and flushed before it goes in place; one that is not
    // is a failed write.
    void makeDurable() {
        if (!ready() || temporary_.durable(bytes_)) return;
        outcome_ = Outcome::notWritten;
        temporary_.remove();
    }
    // Whether a ready file's final name can be replaced now.
    bool replaceable() const { return !ready() || host::platform::replaceable(path_.windows.c_str()); }

    // Over the previous file, when ready; a file that cannot be put in place is a failed write.
    // `keepLeft`: one that is not put in place stays under its temporary name for the pair's
    // completion.
    void putInPlace(bool keepLeft = false) {
        if (!ready()) return;
        outcome_ = temporary_.putInPlace(path_.windows) ? Outcome::written : Outcome::notWritten;
        if (outcome_ == Outcome::written) {
            if (progress_) {
                progress_->stage = FileProgress::Stage::placed;
                progress_->count = count_;
            }
            return;
        }
        if (keepLeft) temporary_.keep();
        else temporary_.remove();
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
    bool claimTemporary(RunJournal& journal) {
        makeDirectories(path_);
        removeLeftoverTemporaries(path_);
        return temporary_.claim(path_, journal);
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
// go of it when the process ends, however it ends. A lock that cannot be had for another
// reason than another run is told at once, naming it.
constexpr std::string_view lockFileName = report::lockFileName;
constexpr uint32_t lockWaitMilliseconds = 10000;

class FolderLock {
public:
    FolderLock(const ExportPath& fileInFolder, const MessageLog& log) {
        host::FixedText<maxPathLength + lockFileName.size()> path;
        path.format("%s%.*s", folderOf(fileInFolder).c_str(), static_cast<int>(lockFileName.size()), lockFileName.data());
        host::platform::LockFailure failure;
        lock_ = host::platform::holdLockFile(path.c_str(), lockWaitMilliseconds, &failure);
        if (lock_) return;
        const std::string& shown = fileInFolder.mazovia;
        host::FixedText<maxPathLength + lockFileName.size()> shownPath;
        shownPath.format("%.*s%.*s", static_cast<int>(shown.rfind('\\') + 1), shown.c_str(),
                         static_cast<int>(lockFileName.size()), lockFileName.data());
        report::tellLockRefusal(log, shownPath.c_str(), failure);
    }
    // The lock of `folder` (its path ending in '\\'), waited for at most `waitMilliseconds`.
    FolderLock(const char* folder, uint32_t waitMilliseconds) {
        host::FixedText<maxPathLength + lockFileName.size()> path;
        path.format("%s%.*s", folder, static_cast<int>(lockFileName.size()), lockFileName.data());
        lock_ = host::platform::holdLockFile(path.c_str(), waitMilliseconds);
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

// A final name a journal may name: an export file's name in the folder itself.
bool exportFileName(std::string_view name) {
    return name.size() > exportExtension.size() && name.ends_with(exportExtension) &&
           name.find_first_of("\\/:*?\"<>|") == std::string_view::npos;
}

// Finishes what the stopped run of the journal `name` in `folder` (a path ending in '\')
// left; the caller holds the folder's lock. A journal held open is a live run's and stays.
// Ready, each temporary file it names that is still there goes over its final name (the pair
// was whole and flushed); not ready, each is removed. The journal goes once that is done; a
// move refused (the final file open in a spreadsheet) leaves it for the next time. Names a
// journal may not hold (another folder, no export file's, no temporary name of its final name)
// are passed over.
void settleJournal(const char* name, void* context) {
    const char* const folder = static_cast<const char*>(context);
    if (!isJournalName(name) || std::strlen(folder) + std::strlen(name) > maxPathLength) return;
    host::FixedText<maxPathLength> journalPath;
    journalPath.format("%s%s", folder, name);
    char text[journalMost];
    const std::optional<std::size_t> length = host::platform::readUnheld(journalPath.c_str(), text, sizeof text);
    if (!length) return;
    const std::string_view all(text, *length);
    const bool ready = all.find(journalReadyLine) != std::string_view::npos;
    std::string_view rest = all;
    const auto takeLine = [&rest](std::string_view& line) {
        const std::size_t end = rest.find("\r\n");
        if (end == std::string_view::npos) return false;
        line = rest.substr(0, end);
        rest.remove_prefix(end + 2);
        return true;
    };
    std::string_view line;
    bool settled = true;
    if (takeLine(line) && line == journalHeader) {
        while (takeLine(line)) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) continue;
            const std::string_view finalName = line.substr(0, tab), temporaryName = line.substr(tab + 1);
            if (std::strlen(folder) + std::max(finalName.size(), temporaryName.size()) > maxPathLength) continue;
            host::FixedText<maxPathLength> temporaryPath, finalPath;
            temporaryPath.format("%s%.*s", folder, static_cast<int>(temporaryName.size()), temporaryName.data());
            finalPath.format("%s%.*s", folder, static_cast<int>(finalName.size()), finalName.data());
            const char* const temporaryFileName = temporaryPath.c_str() + std::strlen(folder);
            if (!exportFileName(finalName) || !isTemporaryNameOf(temporaryFileName, &finalName)) continue;
            if (!host::platform::fileSize(temporaryPath.c_str())) continue;  // in place, or never made
            if (!ready) host::platform::removeFile(temporaryPath.c_str());
            else if (!host::platform::replaceFile(temporaryPath.c_str(), finalPath.c_str())) settled = false;
        }
    }
    if (settled) host::platform::removeFile(journalPath.c_str());
}

// Settles the journals stopped runs left in `folder`; the caller holds its lock.
void settleStoppedRuns(const char* folder) {
    host::platform::forEachFile(folder, "~*.par", &settleJournal, const_cast<char*>(folder));
}

// Puts the ready ones of the files in place under their folder's lock, both or neither: the
// journals of stopped runs there are settled first; then each ready file is proved whole and
// flushed, and when one final name cannot be replaced (open in a spreadsheet, read-only, a
// folder) none is, and each ready file counts as not written. The journal is marked ready
// before the first replace and goes after the last. Without the lock none is put in place.
void putInPlace(std::initializer_list<PendingFile*> files, RunJournal& journal, const MessageLog& log) {
    PendingFile* first = nullptr;
    for (PendingFile* f : files)
        if (!first && f->ready()) first = f;
    if (!first) return;
    const FolderLock lock(first->path(), log);
    const auto abandonAll = [&files] {
        for (PendingFile* f : files) f->abandon();
    };
    if (!lock.held()) return abandonAll();
    settleStoppedRuns(folderOf(first->path()).c_str());
    bool replaceable = true;
    for (PendingFile* f : files) {
        f->makeDurable();
        replaceable = replaceable && f->replaceable();
    }
    if (!replaceable || !journal.markReady()) return abandonAll();
    // A file refused after another went in place (a program opened its final file in between)
    // stays for the settling of the journal, which stays too.
    bool anyWritten = false, allWritten = true;
    for (PendingFile* f : files) {
        if (!f->ready()) continue;
        if (!anyWritten && !allWritten) {
            f->abandon();
            continue;
        }
        f->putInPlace(anyWritten);
        anyWritten = anyWritten || f->written();
        allWritten = allWritten && f->written();
    }
    journal.finish(anyWritten && !allWritten);
}

// The files' parts of a run: where they go (the warehouse's record, the options) and what they
// hold (the lists).
struct FileSources {
    const ReportTables& tables;
    const ReportOptions& options;
    const WorkLists& lists;
};

void writeDetail(const FileSources& run, PendingFile& file, RunJournal& journal) {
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
        },
        journal);
}

void writeSummary(const FileSources& run, PendingFile& file, RunJournal& journal) {
    file.write(
        run.tables, run.options, run.lists.summary, "r",
        "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n"_mz,
        [](const report::SummaryLine& l, Line& line) {
            line.format("%s\t%s\t%s\t%s\t%s\n", column(l.articleIndex).c_str(),
                        column(l.articleName).c_str(), quantityText(l.quantity).c_str(),
                        moneyText(l.unitPrice).c_str(),
                        moneyText(l.netValue).c_str());
        },
        journal);
}

template <class Write>
FileResult writeOne(const FileSources& run, const MessageLog& log, Write write) {
    RunJournal journal;
    PendingFile file;
    write(run, file, journal);
    putInPlace({&file}, journal, log);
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

namespace {

void settleFolder(const char* name, void* context) {
    const std::string& exportFolder = *static_cast<const std::string*>(context);
    if (exportFolder.size() + std::strlen(name) + 1 > maxPathLength) return;
    host::FixedText<maxPathLength> folder;
    folder.format("%s%s\\", exportFolder.c_str(), name);
    if (!stoppedJournalIn(folder.c_str())) return;
    // A run under way there holds the lock, and settles the folder itself.
    const FolderLock lock(folder.c_str(), 0);
    if (lock.held()) settleStoppedRuns(folder.c_str());
}

}  // namespace

void completeLeftPairs() {
    try {
        const char* const dataDirectory = host::dataDirectory();
        if (!dataDirectory) return;
        const std::string dataFolder = windowsText(dataDirectory);
        report::removeLeftoverOptionsFiles(dataFolder);
        const std::string exportFolder = dataFolder + "EXPORT\\";
        if (exportFolder.size() > maxPathLength) return;
        host::platform::forEachFolder(exportFolder.c_str(), &settleFolder,
                                      const_cast<std::string*>(&exportFolder));
    } catch (const std::bad_alloc&) {
    }
}

ExportFilesResult writeExportFiles(const ReportTables& tables, const ReportOptions& options, const WorkLists& lists,
                                   const MessageLog& log, FilesProgress* progress) {
    const FileSources run{tables, options, lists};
    RunJournal journal;
    PendingFile detail, summary;
    if (progress) {
        detail.keepProgressIn(&progress->detail);
        summary.keepProgressIn(&progress->summary);
    }
    writeDetail(run, detail, journal);
    writeSummary(run, summary, journal);
    putInPlace({&detail, &summary}, journal, log);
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
