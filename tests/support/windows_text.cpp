/*
 * Turns UTF-8 text into Windows-1250 bytes by way of UTF-16, since the system converts only
 * between UTF-16 and a code page.
 */
#include "windows_text.h"

#include <windows.h>

namespace testing_support {

std::string windows1250(const std::string& utf8) {
    std::wstring wide(utf8.size() + 1, L'\0');
    // The length -1 includes the terminator, so one is taken off.
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(),
                                                             static_cast<int>(wide.size())) - 1));
    std::string out(wide.size() * 2 + 1, '\0');
    out.resize(static_cast<std::size_t>(WideCharToMultiByte(1250, 0, wide.c_str(), -1, out.data(),
                                                            static_cast<int>(out.size()), nullptr, nullptr) - 1));
    return out;
}

}  // namespace testing_support
