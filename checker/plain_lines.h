#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace checker {

// Text for an 80-column console window.

inline constexpr std::size_t ConsoleColumns = 80;

// The columns `text` (UTF-8) takes in a console: one per character, two for the wide
// characters of East Asian scripts.
std::size_t DisplayWidth(std::string_view text);

// Written in place of a space that must not end a line, as in a path: it shows as a space.
inline constexpr char NonBreakingSpace = '\x1F';

// `text` broken into lines of at most ConsoleColumns, at spaces where it can be; a word too
// long for a line of its own is broken after a path separator ('\\' or '/'), and only inside
// a name when the name alone is too long. The first line keeps the text's leading spaces, and
// the lines after it are indented by `indent` spaces. Each line ends in a line feed.
std::string Wrapped(std::string_view text, std::size_t indent);

}  // namespace checker
