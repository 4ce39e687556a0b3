#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits file text (after any byte-order mark) into lines. A line feed ends a line and is not
// part of it; every carriage return and NUL byte is dropped wherever it stands, so CR LF reads
// as LF and a lone CR joins its neighbours. The text after the last line feed is always the
// last line, even when empty, so the result never has fewer than one line.
std::vector<std::string> splitIniLines(std::string_view text);
