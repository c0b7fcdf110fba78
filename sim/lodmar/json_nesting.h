#pragma once
// The nesting of lists and objects in a JSON text, counted outside its strings before the
// text is parsed, so that no reader of an input descends into it without end (the scenario
// reader, the trace reader).
#include <cstddef>
#include <string_view>

namespace sim {

// The line (from 1) at which `text` nests deeper than `most` lists and objects; 0 when it
// never does.
inline std::size_t lineNestedDeeper(std::string_view text, int most) {
    int depth = 0;
    std::size_t line = 1;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) return line;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

}  // namespace sim
