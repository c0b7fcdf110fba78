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

// A key event of the console that names a key of this host: its name, else nullptr.
const char* keyOfConsoleEvent(WORD key) {
    static const char* const functionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    if (key >= VK_F1 && key <= VK_F12) return functionKeys[key - VK_F1];
    if (key == VK_ESCAPE) return "Esc";
    if (key == VK_INSERT) return "Insert";
    return nullptr;
}

// One line from a console, edited here: a console's own line editing drops the keys that type
// no character (its terminal sends a function key as an escape sequence, which the console
// turns into a key event without one) and takes Esc for "clear the line". So a function key or
// Insert puts its name in the line, in place of what was typed, and Esc an ESC (shown as
// "Esc"), to which the characters of a sequence the console did not turn into a key are
// added, as they arrive through a pipe; Enter hands the line over, Backspace takes back a
// character. The console reads an ESC at once followed by a character as that character with
// Alt: ESC and the character. A key event that names no key (Wine's console makes one of an
// escape sequence it does not know, such as rxvt's F1 to F4, ESC [ 11 ~ to ESC [ 14 ~) makes
// the line `unnamedKey`. The line is UTF-8 and ends in a newline; false when the console's
// input ends.
constexpr const char* unnamedKey = "\x1b\x1b";
bool readConsoleLine(HANDLE input, std::string& utf8) {
    std::wstring line;
    const auto echo = [](const std::wstring& text) {
        DWORD written;
        WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    };
    const auto shownLength = [&] { return line.size() + (!line.empty() && line[0] == L'\x1b' ? 2 : 0); };
    const auto replaceLine = [&](const std::wstring& with, const std::wstring& shown) {
        std::wstring erase;
        for (std::size_t i = shownLength(); i > 0; --i) erase += L"\b \b";
        line = with;
        echo(erase + shown);
    };
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return false;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const wchar_t c = key.uChar.UnicodeChar;
        // Alt without Ctrl: AltGr, which types Polish letters on a Polish keyboard, is both.
        const bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) &&
                         !(key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
        for (WORD n = std::max<WORD>(key.wRepeatCount, 1); n > 0; --n) {
            if (key.wVirtualKeyCode == VK_RETURN || c == L'\r' || c == L'\n') {
                if (alt) replaceLine(L"\x1b", L"Esc");
                echo(L"\r\n");
                const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
                utf8.assign(static_cast<std::size_t>(size), '\0');
                WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size, nullptr, nullptr);
                utf8 += '\n';
                return true;
            }
            if (key.wVirtualKeyCode == 0 && c == 0) {
                replaceLine(L"\x1b\x1b", L"Esc?");
            } else if (key.wVirtualKeyCode == VK_ESCAPE || c == 0x1b) {
                replaceLine(L"\x1b", L"Esc");
            } else if (const char* name = keyOfConsoleEvent(key.wVirtualKeyCode)) {
                replaceLine(std::wstring(name, name + std::strlen(name)), std::wstring(name, name + std::strlen(name)));
            } else if (key.wVirtualKeyCode == VK_BACK || c == L'\b' || c == 0x7f) {
                if (line.empty()) continue;
                if (line == L"\x1b") {
                    replaceLine(L"", L"");
                    continue;
                }
                line.pop_back();
                if (!line.empty() && line.back() >= 0xD800 && line.back() < 0xDC00) line.pop_back();
                echo(L"\b \b");
            } else if (c == 0x04 || c == 0x1a) {  // Ctrl-D, Ctrl-Z: shown, the end of the input at Enter
                line += c;
                echo(c == 0x04 ? L"^D" : L"^Z");
            } else if (c >= L' ') {
                if (alt) replaceLine(L"\x1b", L"Esc");
                line += c;
                echo(std::wstring(1, c));
            }
        }
    }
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
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD inputMode;
        std::string key;
        if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &inputMode)) {
            if (!readConsoleLine(input, key)) return endInput();
        } else {
            if (!std::fgets(line, sizeof line, stdin)) return endInput();
            key = line;
        }
        if (key.find_first_of("\x04\x1a") != std::string::npos) return endInput();
        // Spaces and control characters (a stray Ctrl-L) around the key do not count; a key
        // the terminal sends as an escape sequence (a function key, Esc) is taken by its name.
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\x1b'; };
        while (!key.empty() && blank(key.back())) key.pop_back();
        key.erase(0, static_cast<std::size_t>(std::find_if_not(key.begin(), key.end(), blank) - key.begin()));
        if (key.empty()) {
            write(STD_ERROR_HANDLE, stderr, std::string("an empty line is no key (Enter is typed as Enter); ") + keysHint + "\n");
            continue;
        }
        if (key == "quit") return endInput();
        if (key == unnamedKey) {
            write(STD_ERROR_HANDLE, stderr, std::string("the console could not tell which key the terminal sent (it knows the "
                                                        "function keys as xterm and tmux send them); type the key's name; ") +
                                                keysHint + "\n");
            continue;
        }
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
