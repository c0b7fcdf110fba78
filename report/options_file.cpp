// The options file: the 59 bytes of ReportOptions, nothing else.
#include <cstring>

#include "host/host.h"
#include "host/host_file.h"
#include "host/mazovia.h"
#include "report_object.h"

using namespace host::literals;

namespace report {

namespace {

// The file is outside input: every text field ends within its bytes.
void terminateTexts(ReportOptions& o) {
    o.periodFrom[sizeof o.periodFrom - 1] = '\0';
    o.periodTo[sizeof o.periodTo - 1] = '\0';
    o.sourceWarehouseName[sizeof o.sourceWarehouseName - 1] = '\0';
}

// Writes the record whole, then reads the file back through the host: the host's answers
// to the write and the close prove nothing, the bytes read back do.
bool writeOptionsFile(const ReportOptions& o) {
    {
        host::HostStream file(host::openHostFile(optionsFileName, "wb"));
        if (!file) return false;
        host::writeBlocks(&o, sizeof o, 1, file.get());
    }
    unsigned char back[sizeof o + 1];  // one byte more: a longer file is no copy either
    host::HostStream file(host::openHostFile(optionsFileName, "rb"));
    return file && host::readBlocks(back, 1, sizeof back, file.get()) == static_cast<int32_t>(sizeof o) &&
           std::memcmp(back, &o, sizeof o) == 0;
}

}  // namespace

OptionsRead CExportWZDorv::loadOptions() {
    std::memset(&options, 0, sizeof options);
    host::HostStream file(host::openHostFile(optionsFileName, "rb"));
    if (!file) return OptionsRead::noFile;
    OptionsRead read = OptionsRead::fromFile;
    if (host::readBlocks(&options, 1, sizeof options, file.get()) != sizeof options) {
        logMessage("Błąd podczas czytania opcji raportu!\n Niektóre opcje zostaną zresetowane!"_mz);
        std::memset(&options, 0, sizeof options);
        read = OptionsRead::unreadable;
    }
    terminateTexts(options);
    return read;
}

// The options in memory stay as they are, saved or not: the run goes on with them.
OptionsSaved CExportWZDorv::saveOptions() {
    if (writeOptionsFile(options)) return OptionsSaved::saved;
    logMessage("Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!"_mz);
    return OptionsSaved::notSaved;
}

}  // namespace report
