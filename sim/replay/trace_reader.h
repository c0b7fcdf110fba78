#pragma once
// The one reader of a trace of the trace build (the format: sim/README.md, "The trace"), for
// the replaying host and the tests: each line, in the order of the file, becomes its event in
// the whole form, every call an object with its seq, depth, ordinal and arguments in full,
// each region ("filled", "wrote") its whole bytes in hexadecimal, every text spelt out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace replay {

// The value of a hexadecimal digit, -1 for any other character.
inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the code point (0-255) that starts at `at` in a trace's text, 0 for none.
inline std::size_t byteCodePointAt(const std::string& utf8, std::size_t at) {
    const auto c = static_cast<unsigned char>(utf8[at]);
    if (c < 0x80) return 1;
    const bool lead = c == 0xc2 || c == 0xc3;
    return lead && at + 1 < utf8.size() && (static_cast<unsigned char>(utf8[at + 1]) & 0xc0) == 0x80 ? 2 : 0;
}

// Bytes of the trace's hex and texts, checked as the trace is read.
inline std::string bytesOfHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(hexDigit(hex[i]) << 4 | hexDigit(hex[i + 1]));
    return out;
}

inline std::string bytesOfText(const std::string& utf8) {
    // The trace's texts are code points 0-255, one per byte.
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = byteCodePointAt(utf8, i);
        if (n == 0) break;
        const auto c = static_cast<unsigned char>(utf8[i]);
        out += static_cast<char>(n == 1 ? c : ((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f));
        i += n;
    }
    return out;
}

// A text of bytes as the trace spells it: each byte one code point.
inline std::string textOfBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

inline std::string hexOfBytes(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// What is wrong with an event in the whole form: its hex ("hex", "hexOut", "record", the
// regions) must be whole bytes in hexadecimal, its texts ("text", "textOut") code points
// 0-255; empty when nothing is.
template <class Json>
std::string traceLineFault(const Json& value) {
    if (value.is_array()) {
        for (const Json& v : value)
            if (std::string f = traceLineFault(v); !f.empty()) return f;
        return {};
    }
    if (!value.is_object()) return {};
    const auto hexFault = [](const std::string& key, const Json& v) -> std::string {
        if (!v.is_string()) return "\"" + key + "\" must be hexadecimal bytes";
        const auto& hex = v.template get_ref<const std::string&>();
        if (hex.size() % 2 != 0 || std::any_of(hex.begin(), hex.end(), [](char c) { return hexDigit(c) < 0; }))
            return "\"" + key + "\" must be hexadecimal bytes";
        return {};
    };
    for (const auto& [key, v] : value.items()) {
        std::string f;
        if (key == "hex" || key == "hexOut" || key == "record") {
            f = hexFault(key, v);
        } else if ((key == "filled" || key == "wrote") && v.is_object()) {
            for (const auto& [name, region] : v.items())
                if (f.empty()) f = hexFault(key + "." + name, region);
        } else if (key == "text" || key == "textOut") {
            if (!v.is_string()) f = "\"" + key + "\" must be a text";
            const std::string text = v.is_string() ? v.template get<std::string>() : std::string();
            for (std::size_t i = 0; i < text.size() && f.empty();) {
                const std::size_t n = byteCodePointAt(text, i);
                if (n == 0) f = "\"" + key + "\" must hold code points 0-255 only";
                i += n;
            }
        } else {
            f = traceLineFault(v);
        }
        if (!f.empty()) return f;
    }
    return {};
}

// Runs ("OFFSET:HEX" apart by spaces) applied to `bytes`; empty when they apply, else what is
// wrong. "=LENGTH" first (where `anew` allows it) starts from LENGTH zero bytes.
inline std::string applyRuns(const std::string& runs, std::string& bytes, bool known, bool anew) {
    std::size_t at = 0;
    const auto numberAt = [&](std::size_t& value) {
        const std::size_t from = at;
        value = 0;
        while (at < runs.size() && runs[at] >= '0' && runs[at] <= '9' && at - from < 8)
            value = value * 10 + static_cast<std::size_t>(runs[at++] - '0');
        return at > from;
    };
    if (anew && at < runs.size() && runs[at] == '=') {
        ++at;
        std::size_t length = 0;
        if (!numberAt(length) || length > 65536) return "a region's length must be a number";
        bytes.assign(length, '\0');
        known = true;
    }
    if (!known) return "it changes before the trace showed it whole";
    while (at < runs.size()) {
        if (runs[at] == ' ') ++at;
        std::size_t offset = 0;
        if (!numberAt(offset) || at >= runs.size() || runs[at] != ':') return "a run must be OFFSET:HEX";
        ++at;
        const std::size_t from = at;
        while (at < runs.size() && hexDigit(runs[at]) >= 0) ++at;
        const std::size_t digits = at - from;
        if (digits == 0 || digits % 2 != 0 || (at < runs.size() && runs[at] != ' ')) return "a run must be OFFSET:HEX";
        if (offset + digits / 2 > bytes.size()) return "a run lies past the end";
        for (std::size_t i = 0; i < digits; i += 2)
            bytes[offset + i / 2] = static_cast<char>(hexDigit(runs[from + i]) << 4 | hexDigit(runs[from + i + 1]));
    }
    return {};
}

// Reads a trace's lines in the order of the file. The first names the format; a later one is
// an event, an object in the whole form or a host call in the short form (an array), whose
// seq, depth and texts follow from the lines before it. Regions come as runs against the
// trace's last showing of them, or whole in hexadecimal.
template <class Json>
class BasicTraceReader {
public:
    static constexpr int format = 2;
    static constexpr std::size_t textMemory = 32;  // the texts a short call may name again

    // Empty when the line reads, into `event` in the whole form; else what is wrong with it.
    std::string read(const std::string& line, Json& event) {
        try {
            event = Json::parse(line);
            return readEvent(event);
        } catch (const std::exception& e) {
            return e.what();
        }
    }

private:
    std::map<std::string, std::string> regions_;  // each region's bytes as the trace last showed them
    std::vector<std::string> texts_;              // the texts a short call may name, the last at the end
    bool headerRead_ = false;
    int64_t lastSeq_ = 0;
    int64_t open_ = 0;  // entries without their answer yet

    std::string readEvent(Json& event) {
        if (!headerRead_) {
            headerRead_ = true;
            if (!event.is_object() || event.value("event", "") != "trace") return "the first line is no trace's";
            const Json version = event.value("format", Json());
            if (!version.is_number_integer() || version.template get<int>() != format)
                return "the trace's format is " + version.dump() + "; this reader reads format " + std::to_string(format);
            return {};
        }
        if (event.is_array()) {
            if (std::string f = wholeCall(event); !f.empty()) return f;
        } else if (!event.is_object()) {
            return "a line must be an event";
        }
        const std::string kind = event.value("event", "");
        if (kind == "entry" || kind == "call") {
            if (!event.contains("seq")) event["seq"] = lastSeq_ + 1;
            if (!event.contains("depth")) event["depth"] = open_;
            if (!event["seq"].is_number_integer()) return "\"seq\" must be a whole number";
            lastSeq_ = std::max(lastSeq_, event["seq"].template get<int64_t>());
            const Json within = event.value("within", Json());
            if (within.is_number_integer()) lastSeq_ = std::max(lastSeq_, within.template get<int64_t>());
            if (kind == "entry") ++open_;
        } else if (kind == "answer") {
            --open_;
        }
        // A line's "wrote" shows before its "filled".
        for (const char* field : {"wrote", "filled"}) {
            if (!event.contains(field)) continue;
            if (!event[field].is_object()) return "\"" + std::string(field) + "\" must be an object of regions";
            for (auto& [name, value] : event[field].items()) {
                const std::string where = "\"" + std::string(field) + "." + name + "\"";
                if (!value.is_string()) return where + " must be a region's bytes";
                const std::string& given = value.template get_ref<const std::string&>();
                const bool known = regions_.count(name) > 0;
                std::string& bytes = regions_[name];
                if (!given.empty() && given.find(':') == std::string::npos && given[0] != '=') {
                    bytes = bytesOfHex(given);  // shown whole; checked as hex below
                    continue;
                }
                if (std::string f = applyRuns(given, bytes, known, true); !f.empty()) return where + ": " + f;
                value = hexOfBytes(bytes);
            }
        }
        return traceLineFault(event);
    }

    // A short call, [ordinal, arguments, result, filled, more], in the whole form.
    std::string wholeCall(Json& event) {
        if (event.size() < 2 || event.size() > 5 || !event[0].is_number_integer() || !event[1].is_array())
            return "a short call must be [ordinal, arguments, result, filled, more]";
        Json whole = Json::object();
        whole["event"] = "call";
        const Json more = event.size() > 4 ? event[4] : Json::object();
        if (!more.is_object()) return "a short call's fifth value must be an object";
        for (const char* key : {"seq", "depth", "name", "wrote"})
            if (more.contains(key)) whole[key] = more[key];
        whole["ordinal"] = event[0];
        Json args = event[1];
        // Every text first, then every text the host filled, in the order of the arguments.
        for (const char* key : {"text", "textOut"}) {
            for (Json& a : args) {
                if (!a.is_object() || !a.contains(key) || a[key].is_string()) {
                    if (a.is_object() && a.contains(key)) texts_.push_back(bytesOfText(a[key].template get<std::string>()));
                    continue;
                }
                const Json& named = a[key].is_array() && !a[key].empty() ? a[key][0] : a[key];
                if (!named.is_number_integer() || named.template get<int64_t>() < 1 ||
                    named.template get<uint64_t>() > std::min<std::size_t>(texts_.size(), textMemory))
                    return "\"" + std::string(key) + "\" names no text of the last " + std::to_string(textMemory);
                std::string text = texts_[texts_.size() - named.template get<std::size_t>()];
                if (a[key].is_array()) {
                    if (a[key].size() != 2 || !a[key][1].is_string()) return "\"" + std::string(key) + "\" must be [text, runs]";
                    if (std::string f = applyRuns(a[key][1].template get<std::string>(), text, true, false); !f.empty())
                        return "\"" + std::string(key) + "\": " + f;
                    texts_.push_back(text);
                }
                a[key] = textOfBytes(text);
            }
        }
        if (texts_.size() > 4 * textMemory) texts_.erase(texts_.begin(), texts_.end() - textMemory);
        for (Json& a : args) {
            if (!a.is_string()) continue;
            const std::string& s = a.template get_ref<const std::string&>();
            if (s.size() < 2 || (s[0] != '@' && s[0] != '#')) return "an argument's address must be @HEX or #HEX";
            Json address = Json::object();
            address[s[0] == '@' ? "address" : "module"] = "0x" + s.substr(1);
            a = std::move(address);
        }
        whole["args"] = std::move(args);
        whole["result"] = event.size() > 2 ? event[2] : Json();
        if (event.size() > 3 && !event[3].is_null()) {
            if (!event[3].is_object()) return "a short call's fourth value must be an object of regions";
            if (!event[3].empty()) whole["filled"] = event[3];
        }
        event = std::move(whole);
        return {};
    }
};

using TraceReader = BasicTraceReader<nlohmann::json>;

}  // namespace replay
