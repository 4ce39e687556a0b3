#pragma once

#include <string_view>

#include "ini/ini_selection.h"
#include "ini/ini_table.h"

namespace ini {

// Applies the lines of one text to a document, in text order, remembering between lines which
// section they fall in. A header opens (or reopens) its section, even with no keys after it; a
// key line stores its value in the current section, replacing an earlier value but keeping its
// place; key lines before the first header are dropped, and every other kind of line changes
// nothing. Lines outside `selection` change nothing either.
class IniParseState {
public:
    explicit IniParseState(IniDocument& document, IniSelection selection = {});

    void apply(std::string_view line);

private:
    IniDocument& document;
    IniSelection selection;
    // The section of the last header, or none before the first header or after one outside the
    // selection. Only headers insert into the document, so the pointer outlives key lines.
    IniSection* current = nullptr;
};

}  // namespace ini
