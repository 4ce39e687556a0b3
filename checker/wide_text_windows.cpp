/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls; each function first
 * asks for the output length, then converts into a string sized to that length.
 */
#if defined(_WIN32)

#include <windows.h>

#include <algorithm>

#include "checker/wide_text.h"

namespace checker {

std::wstring Wide(std::string_view text) {
    const int units =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The conversion call returns 0 when it fails, and also for empty input, so the result is then
    // an empty string.
    std::wstring wide(static_cast<std::size_t>(std::max(units, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          units);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    // As in Wide, a zero length gives an empty string.
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          length, nullptr, nullptr);
    return text;
}

}  // namespace checker

#endif
