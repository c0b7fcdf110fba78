#pragma once
// The transcript: one JSON object per line, in the order things happened, written to
// transcript.jsonl as they happen and kept for the tests.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace sim {

class Transcript {
public:
    void open(const std::string& path);
    void close();
    void write(nlohmann::ordered_json event);
    const std::string& text() const { return text_; }
    std::size_t lines() const { return lines_; }  // written so far
    bool scriptErrors() const { return scriptErrors_; }

private:
    std::FILE* file_ = nullptr;
    std::string text_;
    std::size_t lines_ = 0;
    bool scriptErrors_ = false;
};

// A Mazovia text the plug-in passed, for the transcript; null for a null pointer.
nlohmann::ordered_json hostText(const char* mazovia);

}  // namespace sim
