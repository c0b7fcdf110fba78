/*
 * Keeps each event as one JSON line in memory and, while a file is open, in that file too, flushed
 * at once so that lines already written outlive a crash of the process.
 */
#include "transcript.h"

#include "codepage.h"

namespace sim {

void Transcript::open(const std::string& path) {
    close();
    text_.clear();
    lines_ = 0;
    scriptErrors_ = false;
    file_ = std::fopen(path.c_str(), "wb");
}

void Transcript::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void Transcript::write(nlohmann::ordered_json event) {
    if (event.value("event", "") == "scriptError") scriptErrors_ = true;
    // Invalid UTF-8 is replaced here; the default handler would throw.
    std::string line = event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line += '\n';
    text_ += line;
    ++lines_;
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
}

nlohmann::ordered_json hostText(const char* mazovia) {
    if (!mazovia) return nullptr;
    return mazoviaToUtf8(mazovia);
}

}  // namespace sim
