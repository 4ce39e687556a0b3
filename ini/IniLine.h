#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
IniLineKind parseLine(std::string line, ParsedLine& parsed);
