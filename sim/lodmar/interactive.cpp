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
        // Spaces and control characters (a stray Ctrl-L) around the key do not count.
        std::string key(line);
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        while (!key.empty() && blank(key.back())) key.pop_back();
        key.erase(0, static_cast<std::size_t>(std::find_if_not(key.begin(), key.end(), blank) - key.begin()));
        if (key.empty()) continue;
        if (key == "quit") return endInput();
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
        write(STD_ERROR_HANDLE, stderr, why + "; another key, please\n");
    }
}

}  // namespace sim
