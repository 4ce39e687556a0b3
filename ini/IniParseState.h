#pragma once

#include <string>

#include "ini/IniLine.h"
#include "ini/IniTable.h"

// What one read remembers between lines while it applies them to a document, in file order.
struct IniParseState {
    std::string currentSection;  // as written in the last header
    bool inSection = false;      // a header has been seen; key lines before the first are dropped

    // A header opens (or reopens) its section, even with no keys after it; a key line stores
    // its value in the current section, replacing an earlier value but keeping its place.
    // Every other kind of line changes nothing. `parsed` may be left emptied.
    void apply(IniLineKind kind, ParsedLine& parsed, IniDocument& document);
};
