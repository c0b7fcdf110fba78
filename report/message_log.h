#pragma once
// Where a report run's messages go: a message box (52028, title "Uwaga") when the run is
// interactive, and always one dated line in "ExportWZDorv.log" (52407), with " (z menu)" for
// interactive runs.
#include <cstdint>

namespace report {

class MessageLog {
public:
    explicit MessageLog(int16_t interactive) : interactive_(interactive) {}

    // The box when interactive, and the log line.
    void logMessage(const char* text) const;
    // The log line alone, without a box.
    void appendToLog(const char* text) const;
    // The box and the log line each on its own, for a run a host service has ended: the line
    // is written also when the host raises in the box. False when the line could not be.
    bool logMessageApart(const char* text) const noexcept;

private:
    int16_t interactive_;
};

}  // namespace report
