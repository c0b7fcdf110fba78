// The options file: the 59 bytes of ReportOptions, nothing else. It is replaced whole: the
// record goes under a name of its own beside it, is read back, and is moved over the file
// under the lock of its folder, so that a host on another workstation reads the old file or
// the new one, never half of one.
#include <cstring>
#include <string>
#include <string_view>

#include "host/code_pages.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/host_file.h"
#include "host/mazovia.h"
#include "host/windows_services.h"
#include "lock_refusal.h"
#include "report_object.h"

using namespace host::literals;

namespace report {

namespace {

constexpr uint32_t lockWaitMilliseconds = 10000;

// The file is outside input: every text field ends within its bytes.
void terminateTexts(ReportOptions& o) {
    o.periodFrom[sizeof o.periodFrom - 1] = '\0';
    o.periodTo[sizeof o.periodTo - 1] = '\0';
    o.sourceWarehouseName[sizeof o.sourceWarehouseName - 1] = '\0';
}

// Writes the record whole under `name`, then reads the file back through the host: the host's
// answers to the write and the close prove nothing, the bytes read back do.
bool writeAndReadBack(const char* name, const ReportOptions& o) {
    {
        host::HostStream file(host::openHostFile(name, "wb"));
        if (!file) return false;
        host::writeBlocks(&o, sizeof o, 1, file.get());
    }
    unsigned char back[sizeof o + 1];  // one byte more: a longer file is no copy either
    host::HostStream file(host::openHostFile(name, "rb"));
    return file && host::readBlocks(back, 1, sizeof back, file.get()) == static_cast<int32_t>(sizeof o) &&
           std::memcmp(back, &o, sizeof o) == 0;
}

// The options file's temporary name, without a directory as the file's own: "~", its first
// character, random lowercase letters or digits, ".tmp", as long as its name. The host puts
// it where it puts the options file; the plug-in claims it in the data directory, and takes
// the data directory for the options file's folder once the host opens that same file.
class TemporaryOptionsFile {
public:
    static constexpr std::string_view finalName = optionsFileName;
    static constexpr std::string_view extension = ".tmp";

    TemporaryOptionsFile() = default;
    ~TemporaryOptionsFile() {
        host::platform::letGo(held_);
        if (claimed_) host::platform::removeFile(path_.c_str());
    }
    TemporaryOptionsFile(const TemporaryOptionsFile&) = delete;
    TemporaryOptionsFile& operator=(const TemporaryOptionsFile&) = delete;

    // Claims a name in `folder` (Windows code page, ending in '\') that the host opens there;
    // false when none could be had, or the host puts such names elsewhere.
    bool claim(const std::string& folder) {
        constexpr std::string_view letters = "0123456789abcdefghijklmnopqrstuvwxyz";
        const std::size_t random = finalName.size() - 2 - extension.size();
        name_.assign(1, '~');
        name_ += finalName[0];
        name_.append(random, '0');
        name_ += extension;
        for (int attempt = 0; attempt < 64; ++attempt) {
            uint32_t bits = 0;
            for (std::size_t i = 0; i < random; ++i) {
                if (i % 6 == 0) bits = host::platform::changingBits();
                name_[2 + i] = letters[bits % letters.size()];
                bits /= static_cast<uint32_t>(letters.size());
            }
            path_ = folder + name_;
            switch (host::platform::claimNewFile(path_.c_str())) {
                case host::platform::Claim::created:
                    claimed_ = true;
                    held_ = host::platform::holdOpen(path_.c_str());
                    // The host's file service decides where a name without a directory lies:
                    // it opens this very file when it is the data directory.
                    return host::HostStream(host::openHostFile(name_.c_str(), "rb")) ? true : (release(), false);
                case host::platform::Claim::taken:
                    continue;
                case host::platform::Claim::failed:
                    return false;
            }
        }
        return false;
    }
    const char* name() const { return name_.c_str(); }
    // The record's bytes on the disk before the file goes in place: a power cut after the move
    // leaves the new file whole, not a name without its data.
    bool flush() const { return host::platform::flushFile(path_.c_str()); }
    // True when the file now lies under `finalPath`. Every host that reads the options holds
    // the file open for a moment, refusing the replacement then: it is tried for longer than
    // an export file's.
    bool moveOver(const std::string& finalPath) {
        constexpr int rounds = 25;
        for (int round = 0; round < rounds; ++round) {
            if (host::platform::replaceFile(path_.c_str(), finalPath.c_str())) {
                host::platform::letGo(held_);
                held_ = nullptr;
                claimed_ = false;
                return true;
            }
        }
        return false;
    }

private:
    void release() {
        host::platform::letGo(held_);
        held_ = nullptr;
        host::platform::removeFile(path_.c_str());
        claimed_ = false;
    }

    std::string name_, path_;
    bool claimed_ = false;
    void* held_ = nullptr;  // open from its claim on, so that no clean-up takes it for a leftover
};

// Whether `name` is one of the options file's temporary names: "~", the file's first
// character, lowercase letters or digits, ".tmp", exactly as long as the file's name.
bool isOptionsTemporaryName(const char* name, const void*) {
    const std::string_view finalName = optionsFileName, extension = ".tmp", candidate(name);
    if (candidate.size() != finalName.size() || candidate[0] != '~' || candidate[1] != finalName[0] ||
        !candidate.ends_with(extension))
        return false;
    for (std::size_t i = 2; i < candidate.size() - extension.size(); ++i)
        if (!((candidate[i] >= '0' && candidate[i] <= '9') || (candidate[i] >= 'a' && candidate[i] <= 'z'))) return false;
    return true;
}

// The lock of the options file's folder, as the export folders have theirs.
class OptionsLock {
public:
    OptionsLock(const std::string& folder, const char* shownFolder, const MessageLog& log) {
        const std::string path = folder + lockFileName;
        host::platform::LockFailure failure;
        lock_ = host::platform::holdLockFile(path.c_str(), lockWaitMilliseconds, &failure);
        if (lock_) return;
        host::FixedText<1023> shown;
        shown.format("%s%s", shownFolder, lockFileName);
        tellLockRefusal(log, shown.c_str(), failure);
    }
    ~OptionsLock() {
        if (lock_) host::platform::releaseLockFile(lock_);
    }
    OptionsLock(const OptionsLock&) = delete;
    OptionsLock& operator=(const OptionsLock&) = delete;
    bool held() const { return lock_ != nullptr; }

private:
    void* lock_ = nullptr;
};

// The data directory as the system names it.
std::string windowsFolder(const char* shownFolder) {
    std::string folder(shownFolder);
    host::convertCodePage(folder.data(), shownFolder, host::mazoviaCodePage, host::windowsCodePage);
    return folder.c_str();
}

// The options file open for reading, or null. A file that stands in the data directory but
// could not be opened is being put in place by another workstation (the system refuses it
// for that moment): once that one lets go of the lock, the new file is there.
void* openForReading() {
    if (void* stream = host::openHostFile(optionsFileName, "rb")) return stream;
    const std::string folder = windowsFolder(host::dataDirectory());
    if (!host::platform::fileSize((folder + optionsFileName).c_str())) return nullptr;
    // Opened under the lock: a workstation saving again the moment it let go would otherwise
    // be moving its next file in while this one opens.
    struct HeldLock {
        void* lock;
        ~HeldLock() {
            if (lock) host::platform::releaseLockFile(lock);
        }
    } const held{host::platform::holdLockFile((folder + lockFileName).c_str(), lockWaitMilliseconds)};
    return host::openHostFile(optionsFileName, "rb");
}

// The record into the options file, replaced whole. A host whose file service puts names
// without a directory elsewhere than into the data directory has the file written in place.
bool replaceOptionsFile(const ReportOptions& o, const MessageLog& log) {
    const char* const shownFolder = host::dataDirectory();
    const std::string folder = windowsFolder(shownFolder);
    TemporaryOptionsFile temporary;
    if (!temporary.claim(folder)) return writeAndReadBack(optionsFileName, o);
    if (!writeAndReadBack(temporary.name(), o) || !temporary.flush()) return false;
    const OptionsLock lock(folder, shownFolder, log);
    return lock.held() && temporary.moveOver(folder + optionsFileName);
}

}  // namespace

void removeLeftoverOptionsFiles(const std::string& dataFolder) {
    // A save under way holds its temporary file open: only a stopped one's goes.
    const std::string pattern = std::string("~") + optionsFileName[0] + "*.tmp";
    host::platform::removeUnusedFiles(dataFolder.c_str(), pattern.c_str(), &isOptionsTemporaryName, nullptr, 0);
}

OptionsRead CExportWZDorv::loadOptions() {
    std::memset(&options, 0, sizeof options);
    unreadableOptionsFile = false;
    host::HostStream file(openForReading());
    if (!file) return OptionsRead::noFile;
    OptionsRead read = OptionsRead::fromFile;
    if (host::readBlocks(&options, 1, sizeof options, file.get()) != sizeof options) {
        logMessage("Błąd podczas czytania opcji raportu!\n Niektóre opcje zostaną zresetowane!"_mz);
        std::memset(&options, 0, sizeof options);
        unreadableOptionsFile = true;
        read = OptionsRead::unreadable;
    }
    terminateTexts(options);
    return read;
}

// The options in memory stay as they are, saved or not: the run goes on with them.
OptionsSaved CExportWZDorv::saveOptions() {
    if (unreadableOptionsFile) {
        // The file may hold every workstation's settings that this run could not read: the
        // user says once more that the options shown go in its place.
        unreadableOptionsFile = false;
        logMessage("Plik z opcjami raportu był nieczytelny!\n Zatwierdź ponownie, aby zapisać w nim te opcje."_mz);
        return OptionsSaved::notConfirmed;
    }
    if (replaceOptionsFile(options, messages())) return OptionsSaved::saved;
    logMessage("Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!"_mz);
    return OptionsSaved::notSaved;
}

}  // namespace report
