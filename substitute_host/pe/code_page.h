#pragma once

#include <optional>
#include <string>
#include <string_view>

// The system's ANSI code page, the one the narrow ("A") functions take names in: 1252, Western
// European, as on an English or Western European Windows.
namespace pe {

constexpr unsigned AnsiCodePage = 1252;

std::u16string FromAnsi(std::string_view text);
// Each character the code page lacks becomes '?' and sets `lossy`.
std::string ToAnsi(std::u16string_view text, bool& lossy);

}  // namespace pe
