/*
 * Turns the JSON text of a scenario into a Scenario and stops at the first fault with a
 * ScenarioError that names the field's path and the reason. parseScenario bounds the nesting,
 * parses the text, then passes each part to a reader that wraps its object in Fields, takes the
 * known members and calls finish() to refuse the rest. Host records are read by the rows of
 * record_fields.h, with texts turned into Mazovia and ISO dates into the host's date text. The
 * order of reading matters: "files" come before "options", which adds a file, and both before
 * "faults", which may name only files already placed. The key names used in steps are checked and
 * translated here too.
 */
#include "scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>

#include "codepage.h"
#include "host_date.h"
#include "json_nesting.h"
#include "record_fields.h"
#include "host_ordinals.h"

namespace sim {

namespace {

using nlohmann::json;

// Being noreturn, it lets a caller use a value straight after its check, and lets checkedKey end
// in a refusal without a return. The throw abandons the whole scenario, so one run reports one
// fault.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw ScenarioError{path + ": " + what};
}

// The path of an object's member: the member's name with its control characters escaped, so
// that a message stays one line.
std::string memberPath(const std::string& path, const std::string& name) {
    std::string out = path + ".";
    for (char c : name) {
        // The cast matters where char is signed: a byte of a UTF-8 letter, such as 0xC5, would
        // otherwise be negative, count as less than 0x20 and be escaped.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The deepest nesting of lists and objects a scenario may have; far more than its format
// needs, and bounded so that no reader of it descends without end.
constexpr int maxNesting = 64;

// Refuses a text nested deeper than maxNesting before it is parsed.
void checkNesting(const std::string& text) {
    // Lines count from 1, so 0 is free to mean that the text is within the limit. With a limit of
    // 64, the 65th open bracket is the one refused.
    if (const std::size_t line = lineNestedDeeper(text, maxNesting))
        fail("scenario", "line " + std::to_string(line) + ": lists and objects nested deeper than " +
                             std::to_string(maxNesting) + " levels");
}

// One JSON object being read; every field must be taken, an unknown one is an error.
class Fields {
public:
    // Keeps a reference to the JSON value, not a copy, so the value must outlive this object and
    // the pointers that take() gives. The messages use path_, since the parameter has been moved
    // from by then.
    Fields(const json& j, std::string path) : j_(j), path_(std::move(path)) {
        if (!j_.is_object()) fail(path_, "must be an object");
    }

    // Asking does not take: a member seen only through has() is still unknown to finish().
    bool has(const char* key) const { return j_.contains(key); }
    std::string at(const std::string& key) const { return memberPath(path_, key); }

    // Marks the name as known even if the member is absent, and answers null then. A member that
    // is present with the JSON value null gives a pointer all the same, so a reader that allows
    // null has to test is_null() itself.
    const json* take(const char* key) {
        taken_.insert(key);
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }

    // Has to be called by hand after the last take(); a reader that forgets it accepts misspelt
    // members in silence. Calling it too early would refuse members that are still to be read.
    void finish() const {
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!taken_.count(it.key())) fail(at(it.key()), "unknown field");
    }

private:
    const json& j_;
    std::string path_;
    std::set<std::string> taken_;
};

int64_t integerOf(const json& v, const std::string& path, int64_t lo, int64_t hi) {
    // True for signed and unsigned whole numbers, but not for one written with a fraction or
    // exponent: 5 passes and 5.0 is refused.
    if (!v.is_number_integer()) fail(path, "must be a whole number");
    const int64_t n = v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>())
                                             : v.get<int64_t>();
    if (n < lo || n > hi)
        fail(path, "must lie between " + std::to_string(lo) + " and " + std::to_string(hi));
    return n;
}

// A whole number spelt as a member's name (a mode, a warehouse, a control id), decimal or
// with `base` 0 also hexadecimal 0x...
int32_t numberNamed(const std::string& name, const std::string& path, const char* what, int64_t lo, int64_t hi,
                    int base = 10) {
    // strtoll sets errno on overflow but does not clear it on success, hence the reset first. The
    // end pointer shows trailing characters: "12a" stops at "a" and is refused. With base 10,
    // "0x1F" stops at "x" and is refused too; with base 0 it gives 31, and a leading zero means
    // octal, so "010" gives 8.
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(name.c_str(), &end, base);
    if (name.empty() || *end || errno == ERANGE || n < lo || n > hi)
        fail(path, std::string("must be ") + what + " from " + std::to_string(lo) + " to " + std::to_string(hi));
    // The narrowing loses nothing as long as callers pass bounds within 32 bits, as those in this
    // file do.
    return static_cast<int32_t>(n);
}

int32_t int32Of(const json& v, const std::string& path) {
    return static_cast<int32_t>(integerOf(v, path, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max()));
}

// Only declared here, so a type without a specialization below fails to link. Each specialization
// leaves `out` untouched when the member is absent, which makes the initial value in the target
// struct the default. A member given as null is not absent and is refused as the wrong type.
template <class T>
void read(Fields& f, const char* key, T& out);

template <>
void read(Fields& f, const char* key, int32_t& out) {
    if (const json* v = f.take(key)) out = int32Of(*v, f.at(key));
}

template <>
void read(Fields& f, const char* key, bool& out) {
    if (const json* v = f.take(key)) {
        if (!v->is_boolean()) fail(f.at(key), "must be true or false");
        out = v->get<bool>();
    }
}

// An amount: a number, or "NaN", "Infinity" or "-Infinity", which JSON has no numbers for.
template <>
void read(Fields& f, const char* key, double& out) {
    if (const json* v = f.take(key)) {
        if (v->is_string()) {
            const std::string text = v->get<std::string>();
            if (text == "NaN") out = std::numeric_limits<double>::quiet_NaN();
            else if (text == "Infinity") out = std::numeric_limits<double>::infinity();
            else if (text == "-Infinity") out = -std::numeric_limits<double>::infinity();
            else fail(f.at(key), "must be a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
            return;
        }
        // Whole numbers pass as well: 5 is stored as 5.0.
        if (!v->is_number()) fail(f.at(key), "must be a number");
        out = v->get<double>();
    }
}

// A text of the file: no zero character, which would end it in the host's records.
std::string stringOf(const json& v, const std::string& path) {
    if (!v.is_string()) fail(path, "must be a text");
    std::string text = v.get<std::string>();
    if (text.find('\0') != std::string::npos) fail(path, "must not hold the character \\u0000");
    return text;
}

// A name of an object's member that the reader keeps (a settings section or key).
const std::string& nameOf(const std::string& name, const std::string& path) {
    // Hands back the same reference, so that the check can stand inside the subscript that stores
    // the name.
    if (name.find('\0') != std::string::npos) fail(path, "must not hold the character \\u0000 in its name");
    return name;
}

// A text for a host record: converted to Mazovia, at most `room` characters.
void readText(Fields& f, const char* key, std::string& out, std::size_t room) {
    const json* v = f.take(key);
    if (!v) return;
    const auto mazovia = utf8ToMazovia(stringOf(*v, f.at(key)));
    if (!mazovia) fail(f.at(key), "holds a character the host's code page (Mazovia) cannot hold");
    // Measured after the conversion, because the room counts bytes of the record: "ł" takes two
    // bytes in UTF-8 but one in Mazovia, so 16 of them fit a room of 16.
    if (mazovia->size() > room)
        fail(f.at(key), "is longer than its record field (" + std::to_string(room) + " characters)");
    out = *mazovia;
}

// A Windows device name (CON, NUL, COM1, ...): a file component that names one, in any
// letter case and whatever follows it after spaces or a dot, opens the device, not a file.
bool isDeviceName(const std::string& part) {
    // Cuts at the first dot, then drops the spaces before it: "nul .txt" gives "nul ", then "nul",
    // and matches as "NUL". Without a dot the whole component is the stem.
    std::string stem = part.substr(0, part.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : devices)
        if (stem == d) return true;
    // The numbered devices are exactly four characters ending in 1 to 9, so "COM1" matches while
    // "COM0" and "COM10" are ordinary names.
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
}

std::string foldedCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Why a key of `files` cannot be placed as a file under the data directory; empty when it can.
// Components are separated by "/", none empty, "." or "..", none a device name, without the
// characters Windows refuses in a name (\\ : * ? " < > | and control characters) and not
// ending in a dot or a space.
std::string placeRefusal(const std::string& path) {
    // The answer is a text and not a throw, so that the caller can put the path of the member in
    // front of it.
    const std::string shape = "must be a path under the data directory: names separated by \"/\", ";
    if (path.empty()) return shape + "not empty";
    if (path.size() > 200) return shape + "at most 200 bytes long";
    std::size_t start = 0;
    for (;;) {
        // Walks the components: for "a/b.txt" the first part is "a" and the next search starts at
        // 2, where no further slash is found, so "b.txt" is checked as the last part.
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The empty part also covers leading, doubled and trailing slashes: after "a/" the start
        // is 2, the length of the text, where substr gives an empty part. The test has to come
        // before part.back() below, which needs a character.
        if (part.empty() || part == "." || part == "..") return shape + "none empty, \".\" or \"..\"";
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\:*?\"<>|", c))
                return shape + "without \\ : * ? \" < > | or control characters";
        if (part.back() == '.' || part.back() == ' ') return shape + "none ending in a dot or a space";
        if (isDeviceName(part)) return shape + "none a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// ISO date to the host's date text "YY.MM.DD".
std::string hostDateOf(const std::string& iso, const std::string& path) {
    // 2024-03-05 becomes "24.03.05". The year keeps only two digits, so a date outside the one
    // century has to be refused here; it could not be told apart later.
    const auto date = HostDate::fromIso(iso);
    if (!date) fail(path, "must be a date YYYY-MM-DD");
    if (!date->exists() || !date->canBeText()) fail(path, "is not a date the host can hold (years 2000 to 2099)");
    return date->text();
}

void readDate(Fields& f, const char* key, std::string& out) {
    if (const json* v = f.take(key)) out = hostDateOf(stringOf(*v, f.at(key)), f.at(key));
}

// A host record's fields by its table (record_fields.h): a number as a whole number its
// field's type holds (a warehouse number from 0), an amount, a text within its field's
// room, a date as an ISO date.
RecordValues recordOf(Fields& f, RecordValues values, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    const auto rows = values.layout().fields;
    // std::min cuts the default SIZE_MAX down to the number of rows. For a document, which has 11
    // rows, a start at row 2 without an end reads the last 9.
    for (const fields::Field& field : rows.subspan(from, std::min(to, rows.size()) - from)) {
        // The RecordValues constructor has already given this value the type that goes with the
        // field's kind; std::get below throws if the two ever disagree.
        RecordValues::Value& value = values[field];
        switch (field.kind) {
        case fields::Kind::byte:
        case fields::Kind::int16:
        case fields::Kind::int32:
            if (const json* v = f.take(field.name)) {
                const auto [lo, hi] = field.range();
                std::get<int32_t>(value) = static_cast<int32_t>(integerOf(*v, f.at(field.name), lo, hi));
            }
            break;
        case fields::Kind::amount: read(f, field.name, std::get<double>(value)); break;
        case fields::Kind::text: readText(f, field.name, std::get<std::string>(value), field.room); break;
        case fields::Kind::date: readDate(f, field.name, std::get<std::string>(value)); break;
        }
    }
    return values;
}

// For objects that hold nothing but fields of the table, so it can finish them itself.
RecordValues recordOf(const json& j, const std::string& path, const fields::Layout& layout) {
    Fields f(j, path);
    RecordValues values = recordOf(f, RecordValues(layout));
    f.finish();
    return values;
}

// A number of the options record at its field (pair `index` of a repeated one); 0 when left out.
void placeNumber(std::string& record, Fields& f, const fields::Field& field, std::size_t index = 0) {
    const json* v = f.take(field.name);
    if (!v) return;
    const auto [lo, hi] = field.range();
    const int64_t n = integerOf(*v, f.at(field.name), lo, hi);
    // Copies only the low bytes of the 64-bit number: 300 in a two-byte field is stored as 2C 01.
    // The range check before it ensures that the bytes left behind carry nothing. For a pair the
    // place moves on by the field's width: the third warehouse (index 2) stands at 41 + 2 * 2 =
    // 45.
    std::memcpy(record.data() + field.offset + index * field.width(), &n, field.width());  // little-endian
}

// A period of the options record: the host's date text, or "" for nine zero bytes.
void placePeriod(std::string& record, Fields& f, const fields::Field& field) {
    // Takes the host's own date text, not an ISO date as readDate does.
    const json* v = f.take(field.name);
    if (!v) return;
    const std::string text = stringOf(*v, f.at(field.name));
    if (text.empty()) return;
    // The length is checked as well as the date, since exactly these eight characters are copied
    // into a field of nine bytes. The ninth stays zero from the fill of the record and ends the
    // text.
    if (text.size() != 8 || !HostDate::fromText(text.c_str()))
        fail(f.at(field.name), "must be the host's date text YY.MM.DD of a day that exists, or \"\"");
    std::memcpy(record.data() + field.offset, text.c_str(), text.size());
}

// The options file's bytes from the options record's named fields; the pairs' fields stand
// in "pairs".
std::string optionsRecordOf(const json& j, const std::string& path) {
    namespace o = fields::options;
    constexpr const fields::Field& pairWarehouse = o::layout["warehouse"];
    constexpr const fields::Field& pairCounterparty = o::layout["counterparty"];
    Fields f(j, path);
    // Filled with zeros first, so that fields left out read as 0 or empty, and texts and dates
    // need no terminator written after them.
    std::string record(static_cast<std::size_t>(o::layout.recordSize), '\0');
    for (const fields::Field& field : o::layout.fields) {
        // Compares addresses, which works because the layout's operator[] returns a reference into
        // the same rows that this loop runs over. The two fields are not taken here, so a
        // "warehouse" outside "pairs" is refused by finish() as unknown.
        if (&field == &pairWarehouse || &field == &pairCounterparty) continue;
        if (field.kind == fields::Kind::date) {
            placePeriod(record, f, field);
        } else if (field.kind == fields::Kind::text) {
            std::string text;
            readText(f, field.name, text, field.room);
            // readText has limited the text to the room, so at least one zero byte remains:
            // sourceWarehouseName starts at 20 with room for 16, and byte 36 stays zero before the
            // next field at 37.
            std::memcpy(record.data() + field.offset, text.data(), text.size());
        } else {
            placeNumber(record, f, field);
        }
    }
    if (const json* pairs = f.take("pairs")) {
        // The bound protects the record: a fourth pair would write its warehouse at 41 + 3 * 2 =
        // 47, over the first counterparty, and its counterparty at 47 + 3 * 4 = 59, past the last
        // byte.
        if (!pairs->is_array() || pairs->size() > o::pairs) fail(f.at("pairs"), "must be a list of up to three pairs");
        for (std::size_t i = 0; i < pairs->size(); ++i) {
            Fields pf((*pairs)[i], f.at("pairs") + "[" + std::to_string(i) + "]");
            placeNumber(record, pf, pairWarehouse, i);
            placeNumber(record, pf, pairCounterparty, i);
            pf.finish();
        }
    }
    f.finish();
    return record;
}

// Appends the items in their order and leaves `out` as it is when the list is absent. The reader
// gets each item with its own path, counted from 0, such as scenario.steps[0], so that its
// messages point at the item.
template <class Item, class Reader>
void readList(Fields& f, const char* key, std::vector<Item>& out, Reader reader) {
    const json* v = f.take(key);
    if (!v) return;
    if (!v->is_array()) fail(f.at(key), "must be a list");
    for (std::size_t i = 0; i < v->size(); ++i)
        out.push_back(reader((*v)[i], f.at(key) + "[" + std::to_string(i) + "]"));
}

int32_t tableNumberOf(const std::string& key, const std::string& path) {
    char* end = nullptr;
    const long n = std::strtol(key.c_str(), &end, 10);
    // Only the numbers of fields::tables pass: "45" does, "46" does not. A number too large for
    // long is clamped by strtol to its limit, which is no table's number, so errno need not be
    // looked at.
    const bool known = std::any_of(std::begin(fields::tables), std::end(fields::tables),
                                   [&](const fields::Layout* t) { return t->number == n; });
    if (key.empty() || *end != '\0' || !known) {
        std::string numbers;
        for (const fields::Layout* t : fields::tables) numbers += (numbers.empty() ? "" : ", ") + std::to_string(t->number);
        fail(path, "names no table of the host (" + numbers + ")");
    }
    return static_cast<int32_t>(n);
}

// Left out and null both mean that there is no previous hook, while an empty object {} means one
// with the default result.
std::optional<PreviousHook> previousHookOf(const json* v, const std::string& path) {
    if (!v || v->is_null()) return std::nullopt;
    Fields f(*v, path);
    PreviousHook hook;
    read(f, "result", hook.result);
    f.finish();
    return hook;
}

std::vector<uint16_t> ordinalsOf(const json& v, const std::string& path) {
    if (!v.is_array()) fail(path, "must be a list");
    std::vector<uint16_t> ordinals;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string p = path + "[" + std::to_string(i) + "]";
        // The range is checked before the narrowing, so 65537 is refused instead of turning into
        // 1.
        const auto ordinal = static_cast<uint16_t>(integerOf(v[i], p, 1, 65535));
        if (!isHostOrdinal(ordinal)) fail(p, "is not an entry point of the host");
        ordinals.push_back(ordinal);
    }
    return ordinals;
}

// Keeps three cases apart: a table that is left out gets no entry, one given as null gets an entry
// without a value, and one with a number gets that number.
std::map<int32_t, std::optional<int32_t>> recordSizesOf(const json& v, const std::string& path) {
    if (!v.is_object()) fail(path, "must be an object");
    std::map<int32_t, std::optional<int32_t>> sizes;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string p = memberPath(path, it.key());
        const int32_t table = tableNumberOf(it.key(), p);
        if (it->is_null()) sizes[table] = std::nullopt;
        else sizes[table] = static_cast<int32_t>(integerOf(*it, p, -32768, 32767));
    }
    return sizes;
}

ModuleCheck moduleCheckOf(const json& v, const std::string& path) {
    Fields m(v, path);
    ModuleCheck check;
    read(m, "result", check.result);
    readText(m, "text", check.text, 3071);
    m.finish();
    return check;
}

HostConfig hostOf(const json& j, const std::string& path) {
    Fields f(j, path);
    HostConfig h;
    readDate(f, "today", h.today);
    if (const json* v = f.take("time")) {
        h.time = stringOf(*v, f.at("time"));
        int hh, mm, ss;
        // Catches what follows the seconds: "12:34:5x" is eight characters long, but sscanf then
        // fills four items instead of three. The numbers are looked at only after that count,
        // since they are unset when fewer items are filled.
        char tail;
        if (h.time.size() != 8 ||
            std::sscanf(h.time.c_str(), "%2d:%2d:%2d%c", &hh, &mm, &ss, &tail) != 3 || hh > 23 ||
            mm > 59 || ss > 59)
            fail(f.at("time"), "must be a time HH:MM:SS");
    }
    read(f, "silent", h.silent);
    // Null counts as left out and keeps the initial value. Fractions of a millisecond are allowed.
    if (const json* v = f.take("timerStepMs"); v && !v->is_null()) {
        if (!v->is_number() || v->get<double>() < 1 || v->get<double>() > 1000)
            fail(f.at("timerStepMs"), "must be a number of milliseconds from 1 to 1000, or null");
        h.timerStepMs = v->get<double>();
    }
    read(f, "interfaceVersion", h.interfaceVersion);
    read(f, "absent", h.absent);
    if (const json* v = f.take("missingOrdinals")) h.missingOrdinals = ordinalsOf(*v, f.at("missingOrdinals"));
    if (const json* v = f.take("recordSizes")) h.recordSizes = recordSizesOf(*v, f.at("recordSizes"));
    if (const json* v = f.take("moduleCheck")) h.moduleCheck = moduleCheckOf(*v, f.at("moduleCheck"));
    if (const json* v = f.take("missingFeatures")) {
        // Unlike timerStepMs, null is a value of its own here: it clears the setting, while
        // leaving the member out keeps the initial value of HostConfig.
        if (v->is_null()) h.missingFeatures = std::nullopt;
        else h.missingFeatures = static_cast<uint32_t>(integerOf(*v, f.at("missingFeatures"), 0, 0xFFFFFFFFLL));
    }
    if (const json* v = f.take("stateWord"))
        h.stateWord = static_cast<uint16_t>(integerOf(*v, f.at("stateWord"), 0, 0xFFFF));
    // Two levels of objects whose member names are numbers: {"1": {"5": 7}} stores 7 for warehouse
    // 5 under mode 1.
    if (const json* v = f.take("warehouseAdjust")) {
        if (!v->is_object()) fail(f.at("warehouseAdjust"), "must be an object");
        for (auto mode = v->begin(); mode != v->end(); ++mode) {
            const std::string p = memberPath(f.at("warehouseAdjust"), mode.key());
            const int32_t m = numberNamed(mode.key(), p, "a mode number", INT32_MIN, INT32_MAX);
            if (!mode->is_object()) fail(p, "must be an object");
            // Makes the mode's entry before its members are read, so a mode with an empty object
            // is still present in the map.
            auto& map = h.warehouseAdjust[m];
            for (auto from = mode->begin(); from != mode->end(); ++from) {
                const std::string q = memberPath(p, from.key());
                map[numberNamed(from.key(), q, "a warehouse number", -32768, 32767)] =
                    static_cast<int32_t>(integerOf(*from, q, -32768, 32767));
            }
        }
    }
    h.previousRecordHook = previousHookOf(f.take("previousRecordHook"), f.at("previousRecordHook"));
    h.previousEventHandler =
        previousHookOf(f.take("previousEventHandler"), f.at("previousEventHandler"));
    f.finish();
    return h;
}

std::string bytesOfHex(const std::string& hex, const std::string& path) {
    std::string out;
    // The first digit of a byte waiting for its second, or -1 when none waits. Blanks are skipped
    // without touching it, so "4D 5A" and "4 D5A" both give the bytes 4D and 5A.
    int pending = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t') continue;
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else fail(path, "must hold hexadecimal digits");
        if (pending < 0) pending = v;
        else {
            out += static_cast<char>(pending * 16 + v);
            pending = -1;
        }
    }
    if (pending >= 0) fail(path, "has an odd number of hexadecimal digits");
    return out;
}

Document documentOf(const json& j, const std::string& path) {
    Fields f(j, path);
    Document d;
    // A document's fields are checked in the table's order with its "type" before "kind", whose
    // default the type gives.
    constexpr const fields::Field& kind = fields::document["kind"];
    // The place of "kind" splits the table into two passes over the same Fields: "key" and "key2"
    // first, then "type", then "kind" and the rest.
    const std::size_t kindRow = fields::document.indexOf(kind);
    d.record = recordOf(f, std::move(d.record), 0, kindRow);
    if (const json* v = f.take("type")) {
        d.type = stringOf(*v, f.at("type"));
        if (d.type != "WZ" && d.type != "FV") fail(f.at("type"), "must be \"WZ\" or \"FV\" (left out: another document)");
    }
    // Set before the second pass, so an explicit "kind" wins: "FV" alone gives 5, and "FV" with
    // "kind": 7 gives 7.
    d.record[kind] = d.type == "FV" ? 5 : d.type == "WZ" ? 2 : 0;
    d.record = recordOf(f, std::move(d.record), kindRow);
    readList(f, "lines", d.lines, [](const json& item, const std::string& p) { return recordOf(item, p, fields::line); });
    readList(f, "links", d.links, [](const json& item, const std::string& p) { return recordOf(item, p, fields::link); });
    f.finish();
    return d;
}

// The keys a person presses, by name, with the host's code of each.
struct KeyEntry {
    // Also the spelling that checkedKey hands back. A code must not be 0, which keyCode answers
    // for a name it does not find.
    const char* name;
    int32_t code;
};
constexpr KeyEntry keyTable[] = {
    {"F2", 0x3C00},  {"F3", 0x3D00},  {"F4", 0x3E00},  {"F5", 0x3F00},  {"F6", 0x4000},
    {"F7", 0x4100},  {"F8", 0x4200},  {"F9", 0x4300},  {"F10", 0x4400}, {"F11", 0x8500},
    {"F12", 0x8600}, {"Esc", cancelKey}, {"Enter", 0x000D}, {"Insert", 0x5200},
};

// The key table's entry for a name in any letter case; null for none.
const KeyEntry* keyEntry(const std::string& name) {
    for (const KeyEntry& k : keyTable) {
        const std::string spelled = k.name;
        // The lengths are compared first because std::equal is given no end for the second text
        // and would read past it if the name were longer.
        if (spelled.size() == name.size() &&
            std::equal(name.begin(), name.end(), spelled.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return &k;
    }
    return nullptr;
}

}  // namespace

// Makes one value per field, in the order of the rows, with the type its kind needs: a text for
// texts and dates, a double for amounts, an int32 for the rest. Only the address of the layout is
// kept, so the layout has to outlive the values; the tables of record_fields.h are constants and
// do.
RecordValues::RecordValues(const fields::Layout& layout) : layout_(&layout) {
    for (const fields::Field& field : layout.fields) {
        if (field.kind == fields::Kind::text || field.kind == fields::Kind::date) values_.emplace_back(std::string());
        else if (field.kind == fields::Kind::amount) values_.emplace_back(0.0);
        else values_.emplace_back(int32_t{0});
    }
}

int32_t keyCode(const std::string& name) {
    const KeyEntry* k = keyEntry(name);
    return k ? k->code : 0;
}

// The way back from keyCode; an empty text means that no named key has this code.
std::string keyName(int32_t code) {
    for (const KeyEntry& k : keyTable)
        if (code != 0 && k.code == code) return k.name;
    return {};
}

// Checks the form of a key and returns it as the steps keep it: a named key in the table's
// spelling, "esc" as "Esc", and the prefixed forms unchanged. The prefixes themselves must be in
// lower case.
std::string checkedKey(const std::string& key, const std::string& path) {
    if (const KeyEntry* k = keyEntry(key)) return k->name;
    auto startsWith = [&](const char* p) { return key.rfind(p, 0) == 0; };
    if (startsWith("type:")) {
        // Searches from 5, just after "type:", so a colon found at 5 means an empty ID. Only this
        // colon separates; later ones belong to the text, so "type:101:a:b" types "a:b".
        const auto colon = key.find(':', 5);
        if (colon == std::string::npos || colon == 5) fail(path, "must be type:ID:TEXT or type:#N:TEXT");
        // The conversion is only tried here to refuse the key early; its result is dropped and the
        // key stays in UTF-8.
        if (!utf8ToMazovia(key.substr(colon + 1)))
            fail(path, "holds a character the host's code page (Mazovia) cannot hold");
        return key;
    }
    if (startsWith("event:")) {
        int id, code;
        char tail;
        // Exactly two items have to be filled: a third means that something follows the code. %i
        // also reads hexadecimal, so "event:0x65:1" is taken.
        if (std::sscanf(key.c_str() + 6, "%i:%i%c", &id, &code, &tail) != 2)
            fail(path, "must be event:ID:CODE");
        return key;
    }
    if (startsWith("pick:") || startsWith("notice:")) {
        const std::string rest = key.substr(key.find(':') + 1);
        // Only a pick can be cancelled; "notice:cancel" goes on to the number check and is refused
        // there.
        if (rest == "cancel" && startsWith("pick:")) return key;
        char* end = nullptr;
        std::strtol(rest.c_str(), &end, 10);
        if (rest.empty() || *end) fail(path, "must end in a number");
        return key;
    }
    fail(path, "is not a key this host knows");
}

namespace {

// Takes a key's name or its code as a plain number, which also reaches codes that the key table
// has no name for.
int32_t keyCodeOf(const json& v, const std::string& path) {
    if (v.is_string()) {
        const int32_t code = keyCode(v.get<std::string>());
        if (code == 0) fail(path, "is not a key name");
        return code;
    }
    return int32Of(v, path);
}

// The kind of step is settled first, because it decides which members are taken. A member that
// belongs to another kind stays untaken, so finish() refuses, for instance, a "command" in a step
// that is not a menu step. "keys" is taken for all kinds.
Step stepOf(const json& j, const std::string& path) {
    Fields f(j, path);
    Step s;
    const json* action = f.take("do");
    if (!action) fail(f.at("do"), "is missing");
    s.action = stringOf(*action, f.at("do"));
    const auto known = std::find_if(std::begin(stepKinds), std::end(stepKinds),
                                    [&](const StepKindName& k) { return s.action == k.name; });
    if (known == std::end(stepKinds)) fail(f.at("do"), "is not a step this host knows");
    s.kind = known->kind;

    readList(f, "keys", s.keys, [](const json& k, const std::string& p) {
        return checkedKey(stringOf(k, p), p);
    });
    if (s.kind == StepKind::registration) read(f, "record", s.record);
    if (s.kind == StepKind::fixedAnswers) read(f, "argument", s.argument);
    if (s.kind == StepKind::menu) read(f, "command", s.command);
    if (s.kind == StepKind::recordHook || s.kind == StepKind::eventHook) read(f, "stale", s.stale);
    if (s.kind == StepKind::changeHost) {
        HostChange& c = s.change;
        if (const json* v = f.take("recordSizes")) c.recordSizes = recordSizesOf(*v, f.at("recordSizes"));
        // The list is created before it is read, so that an empty "missingTables" differs from one
        // left out, and because readList needs a vector to append to.
        if (f.has("missingTables")) {
            c.missingTables.emplace();
            readList(f, "missingTables", *c.missingTables, [](const json& n, const std::string& p) { return int32Of(n, p); });
        }
        if (const json* v = f.take("missingOrdinals")) c.missingOrdinals = ordinalsOf(*v, f.at("missingOrdinals"));
        if (const json* v = f.take("interfaceVersion")) c.interfaceVersion = int32Of(*v, f.at("interfaceVersion"));
        if (const json* v = f.take("moduleCheck")) c.moduleCheck = moduleCheckOf(*v, f.at("moduleCheck"));
    }
    if (s.kind == StepKind::recordHook) {
        read(f, "document", s.document);
        read(f, "event", s.event);
        read(f, "sub", s.sub);
        // Nine zeros stand in when "args" is left out. When it is given, its length must be nine
        // as well, so the loop below stays within both lists.
        s.args.assign(9, 0);
        if (const json* v = f.take("args")) {
            if (!v->is_array() || v->size() != 9) fail(f.at("args"), "must be a list of nine numbers");
            for (std::size_t i = 0; i < 9; ++i)
                s.args[i] = int32Of((*v)[i], f.at("args") + "[" + std::to_string(i) + "]");
        }
    }
    if (s.kind == StepKind::eventHook) {
        // Has to come before the read, which would otherwise be overwritten; it is the default for
        // this kind of step only.
        s.number = 537;
        read(f, "number", s.number);
        if (const json* v = f.take("controls")) {
            if (!v->is_object()) fail(f.at("controls"), "must be an object");
            for (auto it = v->begin(); it != v->end(); ++it) {
                const std::string p = memberPath(f.at("controls"), it.key());
                // Base 0 lets an id be written as "101" or "0x65". Both name the same control, and
                // the one read later replaces the other.
                const int32_t id = numberNamed(it.key(), p, "a control id", INT32_MIN, INT32_MAX, 0);
                // The dialog's controls: a text of up to 511 characters, or a 16-bit number.
                if (it->is_string()) {
                    const auto text = utf8ToMazovia(stringOf(*it, p));
                    if (!text) fail(p, "holds a character the host's code page (Mazovia) cannot hold");
                    if (text->size() > 511) fail(p, "is longer than its control (511 characters)");
                    s.controls[id] = *text;
                } else {
                    s.controls[id] = static_cast<int32_t>(integerOf(*it, p, -32768, 32767));
                }
            }
        }
        readList(f, "calls", s.calls, [](const json& c, const std::string& p) {
            Fields cf(c, p);
            EventCall call;
            if (const json* v = cf.take("code")) call.code = keyCodeOf(*v, cf.at("code"));
            read(cf, "kind", call.kind);
            // has() guards the dereference of take(), which is null for an absent member; the take
            // is still needed so that finish() knows "row".
            if (cf.has("row")) {
                call.row = static_cast<int32_t>(integerOf(*cf.take("row"), cf.at("row"), -32768, 32767));
            }
            cf.finish();
            return call;
        });
    }
    f.finish();
    return s;
}

}  // namespace

// Reads the parts in a fixed order, so a scenario with several faults reports the one met first in
// that order, not the one standing first in the text.
Scenario parseScenario(const std::string& jsonText) {
    json j;
    try {
        // Has to run before the parser, which is where the text's nesting would first be followed.
        checkNesting(jsonText);
        j = json::parse(jsonText);
    } catch (const json::exception& e) {
        // A syntax error, a text that is not UTF-8, a number beyond a double (1e400).
        fail("scenario", std::string("is not valid JSON: ") + e.what());
    }
    // Refers to j, as do the pointers taken from it, so j has to live until the end of the
    // function.
    Fields f(j, "scenario");
    Scenario s;
    if (const json* v = f.take("host")) s.host = hostOf(*v, f.at("host"));
    if (const json* v = f.take("settings")) {
        if (!v->is_object()) fail(f.at("settings"), "must be an object");
        for (auto sec = v->begin(); sec != v->end(); ++sec) {
            const std::string p = memberPath(f.at("settings"), sec.key());
            if (!sec->is_object()) fail(p, "must be an object");
            // Entries are made only in this inner loop, so a section without keys leaves no trace
            // in the settings.
            for (auto key = sec->begin(); key != sec->end(); ++key)
                s.settings[nameOf(sec.key(), p)][nameOf(key.key(), memberPath(p, key.key()))] =
                    stringOf(*key, memberPath(p, key.key()));
        }
    }
    if (const json* v = f.take("files")) {
        if (!v->is_object()) fail(f.at("files"), "must be an object");
        for (auto it = v->begin(); it != v->end(); ++it) {
            const std::string p = memberPath(f.at("files"), it.key());
            if (const std::string why = placeRefusal(it.key()); !why.empty()) fail(p, why);
            Fields ff(*it, p);
            // Stays empty when "hex" is left out, which gives a file of no bytes.
            std::string bytes;
            if (const json* hex = ff.take("hex")) bytes = bytesOfHex(stringOf(*hex, ff.at("hex")), ff.at("hex"));
            // The limit is 3,153,600,000 seconds, more than a 32-bit int holds, hence the int64_t
            // at the start of the product. A file without an age gets no entry in fileAges.
            if (const json* age = ff.take("ageSeconds"))
                s.fileAges[it.key()] = integerOf(*age, ff.at("ageSeconds"), 0, int64_t{100} * 365 * 24 * 3600);
            ff.finish();
            // Windows takes names in any letter case as one: a file must not stand where another
            // file or a directory of files stands.
            const std::string folded = foldedCase(it.key());
            // Compares with the files accepted so far, in both directions: "a" is refused after
            // "A/b", and "A/b" after "a". The slash added to the prefix keeps neighbours apart, so
            // "data" and "data1.txt" can stand together.
            for (const auto& [other, otherBytes] : s.files) {
                const std::string o = foldedCase(other);
                if (o == folded || o.rfind(folded + "/", 0) == 0 || folded.rfind(o + "/", 0) == 0)
                    fail(p, "names the place of files." + other + " (letter case does not count)");
            }
            s.files[it.key()] = bytes;
        }
    }
    if (const json* v = f.take("options")) {
        // Both would supply the bytes of the same file, so one is refused rather than silently
        // replaced by the other.
        if (s.files.count(fields::options::file))
            fail(f.at("options"), std::string("cannot stand together with files.\"") + fields::options::file + "\"");
        s.files[fields::options::file] = optionsRecordOf(*v, f.at("options"));
    }
    const auto records = [](const fields::Layout& layout) {
        // The reader that is returned holds a reference to the layout, which stays valid after
        // this call because the layouts passed in are constants of the namespace.
        return [&layout](const json& item, const std::string& p) { return recordOf(item, p, layout); };
    };
    readList(f, "warehouses", s.warehouses, records(fields::warehouse));
    readList(f, "counterparties", s.counterparties, records(fields::counterparty));
    readList(f, "stock", s.stock, records(fields::stock));
    readList(f, "documents", s.documents, documentOf);
    if (const json* v = f.take("faults")) {
        Fields ff(*v, f.at("faults"));
        auto ints = [](const json& n, const std::string& p) { return int32Of(n, p); };
        readList(ff, "missingTables", s.faults.missingTables, ints);
        readList(ff, "resizeFailAt", s.faults.resizeFailAt, ints);
        // As with the other single limits and positions below, null counts as left out, so the
        // initial value stays.
        if (const json* limit = ff.take("resizeLimitBytes"); limit && !limit->is_null())
            s.faults.resizeLimitBytes = integerOf(*limit, ff.at("resizeLimitBytes"), 0, INT64_MAX);
        read(ff, "unterminatedTexts", s.faults.unterminatedTexts);
        readList(ff, "fileOpenFail", s.faults.fileOpenFail, [](const json& n, const std::string& p) {
            std::string entry = stringOf(n, p);
            if (entry.find(':') == std::string::npos) fail(p, "must be name:mode");
            return entry;
        });
        readList(ff, "writeFailAt", s.faults.writeFailAt, [](const json& n, const std::string& p) {
            return static_cast<int32_t>(integerOf(n, p, 1, std::numeric_limits<int32_t>::max()));
        });
        readList(ff, "closeFail", s.faults.closeFail, [](const json& n, const std::string& p) {
            std::string entry = stringOf(n, p);
            if (entry.empty() || entry.find_first_of("\\/:") != std::string::npos) fail(p, "must be a file name");
            return entry;
        });
        // Counted from 1 because plugin_heap.cpp raises its counter before comparing: the first
        // request is number 1, and a 0 would match none.
        readList(ff, "allocFailAt", s.faults.allocFailAt, [](const json& n, const std::string& p) {
            return static_cast<int32_t>(integerOf(n, p, 1, std::numeric_limits<int32_t>::max()));
        });
        // With 3, the third request and those after it fail. It can be combined with allocFailAt,
        // as a request fails if either names it.
        if (const json* from = ff.take("allocFailFrom"); from && !from->is_null())
            s.faults.allocFailFrom =
                static_cast<int32_t>(integerOf(*from, ff.at("allocFailFrom"), 1, std::numeric_limits<int32_t>::max()));
        // One host call number, or a list of them.
        if (const json* at = ff.take("hostRaiseAt"); at && at->is_array()) {
            // Each number keeps its own index in the path, so a message says which one is out of
            // range.
            for (std::size_t i = 0; i < at->size(); ++i)
                s.faults.hostRaiseAt.push_back(
                    integerOf((*at)[i], ff.at("hostRaiseAt") + "[" + std::to_string(i) + "]", 1, INT64_MAX));
        } else if (at && !at->is_null()) {
            // A single number becomes a list of one, so that later code has only one form to
            // handle. The pointer declared in the `if` is still in scope in this branch.
            s.faults.hostRaiseAt = {integerOf(*at, ff.at("hostRaiseAt"), 1, INT64_MAX)};
        }
        if (const json* at = ff.take("killAtCall"); at && !at->is_null())
            s.faults.killAtCall = integerOf(*at, ff.at("killAtCall"), 1, INT64_MAX);
        if (const json* kind = ff.take("hostRaiseKind")) {
            const std::string name = stringOf(*kind, ff.at("hostRaiseKind"));
            static const std::pair<const char*, HostRaiseKind> kinds[] = {
                {"msvc", HostRaiseKind::msvc}, {"borland", HostRaiseKind::borland},
                {"delphi", HostRaiseKind::delphi}, {"access", HostRaiseKind::access},
                {"code", HostRaiseKind::code}, {"stackOverflow", HostRaiseKind::stackOverflow},
                {"divide", HostRaiseKind::divide}};
            const auto found = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return name == k.first; });
            if (found == std::end(kinds))
                fail(ff.at("hostRaiseKind"), "must be msvc, borland, delphi, access, code, stackOverflow or divide");
            s.faults.hostRaiseKind = found->second;
        }
        // Read whatever hostRaiseKind says; the two members are not checked against each other.
        if (const json* code = ff.take("hostRaiseCode"))
            s.faults.hostRaiseCode = static_cast<uint32_t>(integerOf(*code, ff.at("hostRaiseCode"), 0, UINT32_MAX));
        if (const json* at = ff.take("killAt"); at && !at->is_null())
            s.faults.killAt = integerOf(*at, ff.at("killAt"), 1, INT64_MAX);
        if (const json* at = ff.take("powerCutAt"); at && !at->is_null())
            s.faults.powerCutAt = integerOf(*at, ff.at("powerCutAt"), 1, INT64_MAX);
        // The name must match a placed file exactly, letter case included. The file made from
        // "options" counts too, since it was added to s.files above.
        const auto placedFile = [&s](const json& n, const std::string& p) {
            std::string entry = stringOf(n, p);
            if (!s.files.count(entry)) fail(p, "must name a file of scenario.files");
            return entry;
        };
        readList(ff, "lockedFiles", s.faults.lockedFiles, placedFile);
        readList(ff, "sharedOpenFiles", s.faults.sharedOpenFiles, placedFile);
        readList(ff, "deniedFiles", s.faults.deniedFiles, placedFile);
        ff.finish();
    }
    readList(f, "steps", s.steps, stepOf);
    // Comes after the last part is taken, so a misspelt part such as "step" is refused instead of
    // being left out unnoticed.
    f.finish();
    return s;
}

}  // namespace sim
