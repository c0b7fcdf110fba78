#pragma once
// A text buffer of fixed capacity: Capacity characters and a terminator, never written past.
#include <cstdio>
#include <cstddef>
#include <cstring>

namespace host {

template <std::size_t Capacity>
class FixedText {
public:
    static constexpr std::size_t capacity = Capacity;

    const char* c_str() const { return text_; }
    char* data() { return text_; }
    static constexpr std::size_t bufferSize() { return Capacity + 1; }
    std::size_t length() const { return std::strlen(text_); }
    bool empty() const { return text_[0] == '\0'; }

    void clear() { text_[0] = '\0'; }

    // Copies at most Capacity characters of source.
    void assign(const char* source) {
        std::size_t n = 0;
        while (n < Capacity && source[n] != '\0') {
            text_[n] = source[n];
            ++n;
        }
        text_[n] = '\0';
    }

    // Formats into the buffer, cut at its capacity.
    template <class... Args>
    void format(const char* format, Args... args) {
        std::snprintf(text_, sizeof text_, format, args...);
    }

    // Formats onto the end, cut at the buffer's capacity.
    template <class... Args>
    void append(const char* format, Args... args) {
        const std::size_t used = length();
        std::snprintf(text_ + used, sizeof text_ - used, format, args...);
    }

    // Ends the text within the buffer after somebody else wrote into data().
    void terminate() { text_[Capacity] = '\0'; }

    // Removes the last character, if any.
    void dropLast() {
        const std::size_t n = length();
        if (n > 0) text_[n - 1] = '\0';
    }

private:
    char text_[Capacity + 1] = {};
};

}  // namespace host
