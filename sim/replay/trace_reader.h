#pragma once
// The one reader of a trace of the trace build (the format: sim/README.md, "The trace"), for
// the replaying host and the tests: each line, in the order of the file, becomes its event in
// the whole form, every call an object with its seq, depth, ordinal and arguments in full,
// each region ("filled", "wrote") its whole bytes in hexadecimal, every text spelt out.
#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lodmar/json_nesting.h"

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

// The deepest nesting of lists and objects a trace's line has (a call's arguments in a list,
// a value an object in it, a region or a result an object in that); a line nested deeper is
// refused before it is parsed.
constexpr int maxNesting = 8;

// Why a line nests deeper than maxNesting; empty when it does not.
inline std::string nestingFault(const std::string& line) {
    if (sim::lineNestedDeeper(line, maxNesting) == 0) return {};
    return std::string("lists and objects nested deeper than ") + std::to_string(maxNesting) + " levels";
}

// Builds a line's value as the parser does, refusing an object that names a key twice (the
// parser alone keeps the last silently, and a tool would read another event than the replay).
template <class Json>
class UniqueKeys : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    using Base::Base;
    bool start_object(std::size_t n) {
        if (open_ == keys_.size()) keys_.emplace_back();
        keys_[open_++].clear();
        return Base::start_object(n);
    }
    bool key(typename Base::string_t& k) {
        std::vector<std::string>& seen = keys_[open_ - 1];
        if (std::find(seen.begin(), seen.end(), k) != seen.end())
            throw std::runtime_error("the key \"" + k.substr(0, 40) + "\" stands twice in one object");
        seen.push_back(k);
        return Base::key(k);
    }
    bool end_object() {
        --open_;
        return Base::end_object();
    }

private:
    std::vector<std::vector<std::string>> keys_;  // of each object open, the outermost first
    std::size_t open_ = 0;
};

// Why a whole file holds no trace at all: empty, only the zero bytes a run that died before
// its first line leaves, or only line breaks; empty when it holds anything else.
inline std::string emptyFileFault(const std::string& bytes) {
    if (bytes.empty()) return "no trace: the file is empty";
    if (bytes.find_first_not_of('\0') == std::string::npos) return "no trace: the file holds only zero bytes";
    if (bytes.find_first_not_of(std::string("\0\n\r", 3)) == std::string::npos)
        return "no trace: the file holds only line breaks";
    return {};
}

// Whether a value is an address as the trace writes it: "0x" and 1 to 16 hexadecimal digits.
template <class Json>
bool isAddress(const Json& v) {
    if (!v.is_string()) return false;
    const auto& s = v.template get_ref<const std::string&>();
    return s.size() > 2 && s.size() <= 18 && s[0] == '0' && s[1] == 'x' &&
           std::all_of(s.begin() + 2, s.end(), [](char c) { return hexDigit(c) >= 0; });
}

// What is wrong with the shape of an event in the whole form: each field the replay reads
// of the type and within the range it takes; empty when nothing is.
template <class Json>
std::string shapeFault(const Json& e) {
    const auto whole = [](const Json& v, int64_t lo, int64_t hi) {
        if (!v.is_number_integer()) return false;
        if (v.is_number_unsigned()) {
            const uint64_t u = v.template get<uint64_t>();
            return u <= static_cast<uint64_t>(hi) && (lo <= 0 || u >= static_cast<uint64_t>(lo));
        }
        const int64_t n = v.template get<int64_t>();
        return n >= lo && n <= hi;
    };
    static const Json none;
    const auto at = [&](const char* key) -> const Json& {
        const auto it = e.find(key);
        return it == e.end() ? none : *it;
    };
    const auto hexAddress = [](const Json& v) { return isAddress(v); };
    const auto field = [](const char* name) { return "\"" + std::string(name) + "\""; };
    constexpr int64_t seqMost = int64_t{1} << 53;
    constexpr int64_t depthMost = 1000;
    // A value of an argument or a result: a number, null, or an object of the value fields.
    const auto valueFault = [&](const Json& v, const std::string& where) -> std::string {
        if (v.is_null()) return {};
        if (v.is_number()) return whole(v, INT64_MIN, INT64_MAX) ? "" : where + " must be a whole number";
        if (!v.is_object()) return where + " must be a number, null or an object";
        for (const auto& [key, x] : v.items()) {
            if (key == "module" || key == "address") {
                if (!hexAddress(x)) return where + "." + key + " must be an address 0x...";
            } else if (key == "text" || key == "textOut" || key == "hex" || key == "hexOut") {
                if (!x.is_string()) return where + "." + key + " must be a text";
            } else if (key == "numberOut") {
                if (!whole(x, INT32_MIN, UINT32_MAX)) return where + ".numberOut must be a whole number of 32 bits";
            } else if (key == "table") {
                if (!whole(x, 0, 65535)) return where + ".table must be a table's number, 0 to 65535";
            } else if (key == "recordSize") {
                if (!whole(x, -32768, 32767)) return where + ".recordSize must be a size of 16 bits";
            } else if (key == "recordHook" || key == "previous" || key == "block" || key == "blockOut") {
                if (!x.is_null() && !(x.is_object() && x.size() == 1 && (hexAddress(x.value("address", Json())) ||
                                                                          hexAddress(x.value("module", Json())))))
                    return where + "." + key + " must be null or an address";
            } else {
                return where + "." + key + " is no field of a value";
            }
        }
        return {};
    };
    const std::string kind = at("event").is_string() ? at("event").template get<std::string>() : std::string();
    if (kind == "call" || kind == "entry") {
        if (!whole(at("seq"), 1, seqMost)) return field("seq") + " must be a whole number from 1";
        if (!whole(at("depth"), 0, depthMost)) return field("depth") + " must be a whole number from 0 to 1000";
        if (!at("args").is_array()) return field("args") + " must be a list";
        if (at("args").size() > 64) return field("args") + " must be at most 64 values";
        for (std::size_t i = 0; i < at("args").size(); ++i)
            if (std::string f = valueFault(at("args")[i], "\"args\"[" + std::to_string(i) + "]"); !f.empty()) return f;
    }
    if (kind == "call") {
        if (!whole(at("ordinal"), 0, 65535)) return field("ordinal") + " must be an ordinal, 0 to 65535";
        if (e.contains("name") && !at("name").is_string()) return field("name") + " must be a text";
        if (std::string f = valueFault(e.value("result", Json()), "\"result\""); !f.empty()) return f;
    } else if (kind == "entry") {
        if (!at("entry").is_string()) return field("entry") + " must be a text";
        const Json within = e.value("within", Json());
        if (!within.is_null() && !whole(within, 1, seqMost)) return field("within") + " must be null or a seq";
        if (e.contains("address") && !at("address").is_null())
            if (std::string f = valueFault(at("address"), "\"address\""); !f.empty()) return f;
    } else if (kind == "answer") {
        if (!whole(at("seq"), 1, seqMost)) return field("seq") + " must be a whole number from 1";
        if (e.contains("entry") && !at("entry").is_string()) return field("entry") + " must be a text";
        if (!whole(e.value("answer", Json()), INT64_MIN, INT64_MAX)) return field("answer") + " must be a whole number";
        if (e.contains("record") && !at("record").is_string()) return field("record") + " must be hexadecimal bytes";
    } else if (kind == "lost") {
        if (e.contains("events") && !whole(at("events"), 0, seqMost)) return field("events") + " must be a count";
        if (e.contains("why") && !at("why").is_string()) return field("why") + " must be a text";
    } else {
        return field("event") + " must be trace (the first line only), entry, answer, call or lost";
    }
    return {};
}

// What is wrong with the trace's first line, the load's facts; empty when nothing is.
template <class Json>
std::string headerFault(const Json& e) {
    if (!e.value("module", Json()).is_string()) return "\"module\" must be a text";
    if (e.contains("base") && !isAddress(e["base"])) return "\"base\" must be an address 0x...";
    const Json missing = e.value("missingOrdinals", Json::array());
    if (!missing.is_array() || missing.size() > 65536) return "\"missingOrdinals\" must be a list of ordinals";
    for (const Json& o : missing)
        if (!o.is_number_unsigned() || o.template get<uint64_t>() > 65535)
            return "\"missingOrdinals\" must be a list of ordinals, 0 to 65535";
    const Json mask = e.value("featureMask", Json());
    if (!mask.is_null() && !(mask.is_number_unsigned() && mask.template get<uint64_t>() <= 0xFFFFFFFFu))
        return "\"featureMask\" must be null or a mask of 32 bits";
    for (const char* flag : {"hostModule", "hostCallback"})
        if (e.contains(flag) && !e[flag].is_boolean()) return "\"" + std::string(flag) + "\" must be true or false";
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

    // `wholeRegions` false: a line's regions are checked and followed but left out of its
    // event (for a reading that only checks the trace).
    explicit BasicTraceReader(bool wholeRegions = true) : wholeRegions_(wholeRegions) {}

    // Empty when the line reads, into `event` in the whole form; else what is wrong with it.
    std::string read(const std::string& line, Json& event) {
        try {
            if (std::string f = nestingFault(line); !f.empty()) return f;
            UniqueKeys<Json> builder(event);
            Json::sax_parse(line, &builder);
            return readEvent(event);
        } catch (const nlohmann::json::parse_error& e) {
            // The parser counts from the line's start: its place as a column of this line.
            const std::string what = e.what();
            const std::size_t reason = what.find(": ", what.find("column"));
            return "is not JSON at column " + std::to_string(e.byte) +
                   (reason == std::string::npos ? std::string() : ": " + what.substr(reason + 2));
        } catch (const std::exception& e) {
            return e.what();
        }
    }

private:
    std::map<std::string, std::string> regions_;  // each region's bytes as the trace last showed them
    std::vector<std::string> texts_;              // the texts a short call may name, the last at the end
    bool headerRead_ = false;
    bool wholeRegions_ = true;
    int64_t lastSeq_ = 0;
    int64_t open_ = 0;  // entries without their answer yet

    std::string readEvent(Json& event) {
        if (!headerRead_) {
            headerRead_ = true;
            if (!event.is_object() || event.value("event", "") != "trace") return "the first line is no trace's";
            const Json version = event.value("format", Json());
            if (!version.is_number_integer() || version.template get<int64_t>() != format)
                return "the trace's format is " + version.dump() + "; this reader reads format " + std::to_string(format);
            return headerFault(event);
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
                if (wholeRegions_) value = hexOfBytes(bytes);
            }
            if (!wholeRegions_) {
                for (auto& [name, value] : event[field].items())
                    if (value.template get_ref<const std::string&>().find(':') == std::string::npos &&
                        !value.template get_ref<const std::string&>().empty() &&
                        value.template get_ref<const std::string&>()[0] != '=')
                        if (std::string f = traceLineFault(Json::object({{"hex", value}})); !f.empty())
                            return "\"" + std::string(field) + "." + name + "\" must be hexadecimal bytes";
                event.erase(field);
            }
        }
        if (std::string f = traceLineFault(event); !f.empty()) return f;
        return shapeFault(event);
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
                    const Json& how = a[key].size() == 2 ? a[key][1] : Json();
                    if (how.is_number_unsigned() && how.template get<uint64_t>() <= text.size()) {
                        text.resize(how.template get<std::size_t>());  // its beginning
                    } else if (!how.is_string()) {
                        return "\"" + std::string(key) + "\" must be [text, runs] or [text, length]";
                    } else if (std::string f = applyRuns(how.template get<std::string>(), text, true, false); !f.empty()) {
                        return "\"" + std::string(key) + "\": " + f;
                    }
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
