#include "interactive.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "scenario.h"
#include "world.h"

namespace sim {

namespace {

// Writes UTF-8 text: to a console as its characters (the C runtime would take the bytes for
// the console's code page), to a file or pipe as it is.
void write(DWORD handle, std::FILE* stream, const std::string& utf8) {
    const HANDLE h = GetStdHandle(handle);
    DWORD mode;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
        DWORD written;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

// The escape sequences terminals send for the keys this host knows (xterm and its kin, the
// VT220 and rxvt function keys, the Linux console), by the key's name.
struct Sequence {
    const char* sent;  // after ESC
    const char* key;
};
constexpr Sequence sequences[] = {
    {"OQ", "F2"},     {"OR", "F3"},     {"OS", "F4"},     {"[12~", "F2"},   {"[13~", "F3"},  {"[14~", "F4"},
    {"[[B", "F2"},    {"[[C", "F3"},    {"[[D", "F4"},    {"[[E", "F5"},    {"[15~", "F5"},  {"[17~", "F6"},
    {"[18~", "F7"},   {"[19~", "F8"},   {"[20~", "F9"},   {"[21~", "F10"},  {"[23~", "F11"}, {"[24~", "F12"},
    {"[2~", "Insert"}, {"", "Esc"},
};

// A line that starts with ESC: the key the terminal's sequence stands for; empty when it
// stands for none this host knows. `shown` is the sequence as it can be read (\e for ESC).
std::string keyOfSequence(const std::string& line, std::string& shown) {
    const std::string sent = line.substr(1);
    shown = "\\e";
    for (char c : sent) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    for (const Sequence& q : sequences)
        if (sent == q.sent) return q.key;
    return {};
}

const char* const keysHint = "type a key's name (F2 ... F12, Esc, Enter, Insert), type:#N:TEXT, pick:N, notice:N or quit";

// Set once the person ended the input: no key is asked for again in this run.
bool inputEnded = false;
std::vector<std::string> typed;

}  // namespace

void startHandDriving() {
    world().handDriven = true;
    inputEnded = false;
    typed.clear();
    SetConsoleCP(CP_UTF8);  // what a person types on a UTF-8 terminal arrives as UTF-8
}

bool handDriven() { return world().handDriven; }

std::vector<std::string> takeTypedKeys() { return std::exchange(typed, {}); }

void showScreen(const std::vector<std::string>& screen) {
    if (!handDriven()) return;
    std::string text;
    for (const std::string& line : screen) text += line + "\n";
    write(STD_OUTPUT_HANDLE, stdout, text);
}

void askForKey(const Screen& screen, const KeyRefusal& refusal) {
    World& w = world();
    if (!w.handDriven || !w.keys.empty() || inputEnded) return;
    showScreen(screen());
    for (;;) {
        write(STD_ERROR_HANDLE, stderr, "key> ");
        char line[512];
        // The end of the input: end of file, "quit", or a line with Ctrl-D (or Ctrl-Z): a
        // console reads it as a character, and hands the line over at Enter.
        const auto endInput = [] { inputEnded = true; };
        if (!std::fgets(line, sizeof line, stdin)) return endInput();
        if (std::strpbrk(line, "\x04\x1a")) return endInput();
        // Spaces and control characters (a stray Ctrl-L) around the key do not count; a key
        // the terminal sends as an escape sequence (a function key, Esc) is taken by its name.
        std::string key(line);
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\x1b'; };
        while (!key.empty() && blank(key.back())) key.pop_back();
        key.erase(0, static_cast<std::size_t>(std::find_if_not(key.begin(), key.end(), blank) - key.begin()));
        if (key.empty()) {
            write(STD_ERROR_HANDLE, stderr, std::string("an empty line is no key (Enter is typed as Enter); ") + keysHint + "\n");
            continue;
        }
        if (key == "quit") return endInput();
        if (key[0] == '\x1b') {
            std::string shown;
            const std::string named = keyOfSequence(key, shown);
            if (named.empty()) {
                write(STD_ERROR_HANDLE, stderr, "the terminal sent " + shown + ", a key this host does not know; " +
                                                    keysHint + "\n");
                continue;
            }
            key = named;
        }
        DWORD mode;
        if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) write(STD_ERROR_HANDLE, stderr, key + "\n");  // not echoed
        std::string why;
        try {
            key = checkedKey(key, "\"" + key + "\"");
            why = refusal(key);
        } catch (const ScenarioError& e) {
            why = e.message;
        }
        if (why.empty()) {
            typed.push_back(key);
            w.keys.push_back(key);
            return;
        }
        write(STD_ERROR_HANDLE, stderr, why + "; another key, please" +
                                            (why.find("is not a key this host knows") != std::string::npos
                                                 ? std::string(" (") + keysHint + ")"
                                                 : std::string()) +
                                            "\n");
    }
}

}  // namespace sim
