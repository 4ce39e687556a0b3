#if defined(_WIN32)

#include <windows.h>

#include <optional>
#include <string>

#include "platform/read_only_file.h"

namespace platform {

namespace {

// The name in UTF-16; nothing for text that is no UTF-8.
std::optional<std::wstring> wide(const std::string& utf8) {
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          text.data(), units);
    return text;
}

}  // namespace

// Shared as the narrow name's opening is, for the same reason. A name that is no UTF-8 opens
// nothing.
read_only_file::read_only_file(utf8_name name)
    : handle(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
    if (const std::optional<std::wstring> path = wide(name.text)) {
        handle = reinterpret_cast<std::intptr_t>(::CreateFileW(
            path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
}

}  // namespace platform

#endif
