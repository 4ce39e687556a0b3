#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace ini {

// What one line of an INI file is.
enum class IniLineKind : std::uint8_t {
    Blank = 0,         // nothing but whitespace
    Comment = 1,       // first non-blank byte is ';'
    Section = 2,       // '[' name ']', optionally followed by text or a '; comment'
    KeyValue = 3,      // key '=' value, split at the first '=' not written as "\="
    Unrecognised = 4,  // anything else; ignored
};

// Name (a section name or a key) first, value second.
using ParsedLine = std::pair<std::string, std::string>;

// Classifies `line` and fills `parsed`: the trimmed section name for Section, the key and value
// for KeyValue, and two empty strings for every other kind. Names come back as written, not
// folded. In keys "\=" stands for a literal '='; values are taken verbatim to the end of the
// line, so they may hold '=', ';' and quotes. Any byte sequence is accepted.
[[nodiscard]] IniLineKind parseLine(std::string line, ParsedLine& parsed);

// A line classified in place: the same rules as parseLine, with the name and value left as
// views into the line. A key keeps its "\=" escapes here (see unescapeKey).
struct IniLineParts {
    IniLineKind kind = IniLineKind::Blank;
    std::string_view name;
    std::string_view value;
};
[[nodiscard]] IniLineParts classifyLine(std::string_view line);

// A key as classifyLine leaves it, with each "\=" turned into '='.
[[nodiscard]] std::string unescapeKey(std::string_view raw);

}  // namespace ini
