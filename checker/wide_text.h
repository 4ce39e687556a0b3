#pragma once

#include <string>
#include <string_view>

namespace checker {

// The checker's text (UTF-8) to and from the UTF-16 of the Windows wide API.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view wide);

}  // namespace checker
