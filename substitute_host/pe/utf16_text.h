#pragma once

#include <string>
#include <string_view>

#include "pe/windows_types.h"

// UTF-8, the Linux file system's names and the host's output, to and from Windows' UTF-16.
namespace pe {

// Invalid bytes become U+FFFD each, as MultiByteToWideChar makes them without
// MB_ERR_INVALID_CHARS.
std::u16string Utf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD, as WideCharToMultiByte makes it.
std::string Utf8(std::u16string_view utf16);

// The UTF-16 text up to its terminating zero.
std::u16string_view TerminatedWide(const win::WCHAR* text);

}  // namespace pe
