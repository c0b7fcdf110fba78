// logMessage: every message of a report run, shown when interactive and always logged.
#include "host/code_pages.h"
#include "host/entry_guard.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "message_log.h"

namespace report {

namespace {

constexpr char logFileName[] = "ExportWZDorv.log";

// The message as one line of the log: the message box's in-line attribute bytes (0x02, 0x01)
// dropped, and each run of line breaks, with the blanks around it, written as " | "; a break
// at the message's start or end is dropped. Tabs and every other byte stay.
template <std::size_t Capacity>
void putOnOneLine(host::FixedText<Capacity>& line, const char* text) {
    char* out = line.data();
    std::size_t n = 0;
    bool inBreak = false;  // after a line break, before the next character that is not a blank
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '\x01' || c == '\x02') continue;
        if (c == '\n' || c == '\r') {
            while (n > 0 && out[n - 1] == ' ') --n;
            inBreak = true;
            continue;
        }
        if (inBreak) {
            if (c == ' ') continue;
            if (n > 0)
                for (const char b : {' ', '|', ' '})
                    if (n < Capacity) out[n++] = b;
            inBreak = false;
        }
        if (n < Capacity) out[n++] = c;
    }
    out[n] = '\0';
}

}  // namespace

void MessageLog::logMessage(const char* text) const {
    if (interactive_ == 1) host::messageBox("Uwaga", text, 1);
    appendToLog(text);
}

bool MessageLog::logMessageApart(const char* text) const noexcept {
    if (interactive_ == 1) host::releaseQuietly([&] { host::messageBox("Uwaga", text, 1); });
    try {
        appendToLog(text);
        return true;
    } catch (...) {
        return false;
    }
}

void MessageLog::appendToLog(const char* text) const {
    host::FixedText<255> date, time;
    host::todayText(date.data());
    date.terminate();
    host::timeText(time.data(), 0);
    time.terminate();

    // One line of "date-time message", cut at the buffer; " (z menu)" for interactive runs.
    host::FixedText<4095> message;
    putOnOneLine(message, text);
    host::FixedText<4095> line;
    line.format("%s-%s %s%s", date.c_str(), time.c_str(), message.c_str(), interactive_ == 1 ? " (z menu)" : "");
    host::convertCodePage(line.data(), line.c_str(), host::mazoviaCodePage, host::windowsCodePage);
    line.terminate();
    host::appendLogLine(logFileName, line.c_str());
}

}  // namespace report
