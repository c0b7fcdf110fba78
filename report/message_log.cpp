// logMessage: every message of a report run, shown when interactive and always logged.
#include "host/code_pages.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "report_object.h"

namespace report {

namespace {

constexpr char logFileName[] = "ExportWZDorv.log";

}  // namespace

void CExportWZDorv::logMessage(const char* text) {
    if (interactive == 1) host::messageBox("Uwaga", text, 1);
    appendToLog(text);
}

void CExportWZDorv::appendToLog(const char* text) {
    host::FixedText<255> date, time;
    host::todayText(date.data());
    date.terminate();
    host::timeText(time.data(), 0);
    time.terminate();

    // One line of "date-time message", cut at the buffer; " (z menu)" for interactive runs.
    host::FixedText<4095> line;
    line.format("%s-%s %s%s", date.c_str(), time.c_str(), text, interactive == 1 ? " (z menu)" : "");
    host::convertCodePage(line.data(), line.c_str(), host::mazoviaCodePage, host::windowsCodePage);
    line.terminate();
    host::appendLogLine(logFileName, line.c_str());
}

}  // namespace report
