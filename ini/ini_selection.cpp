/*
 * Decides which sections and keys a read keeps. Names are folded once at construction, and each
 * candidate is lowered byte by byte as it is compared, with no folded copy built.
 */
#include "ini/ini_selection.h"

#include <algorithm>
#include <utility>

#include "ini/ini_bytes.h"
#include "ini/ini_text.h"

namespace ini {

namespace {

// Whether `name` folds to `folded`, without building the folded copy.
bool foldsTo(std::string_view name, const std::string& folded) {
    // Only the candidate needs trimming here, because foldKey already trimmed `folded`; so " Main
    // " matches "main".
    name = trimmed(name);
    return std::equal(name.begin(), name.end(), folded.begin(), folded.end(),
                      [](char a, char b) { return lowerAscii(a) == b; });
}

}  // namespace

IniSelection::IniSelection(std::string section, std::vector<std::string> keys)
    : everything(false), section(std::move(section)), keys(std::move(keys)) {
    // Folding the stored names here means every later comparison lowers only one side.
    foldKey(this->section);
    for (std::string& key : this->keys) {
        foldKey(key);
    }
}

bool IniSelection::keepsSection(std::string_view name) const {
    return everything || foldsTo(name, section);
}

bool IniSelection::keepsKey(std::string_view key) const {
    return everything || std::any_of(keys.begin(), keys.end(), [key](const std::string& folded) {
               return foldsTo(key, folded);
           });
}

}  // namespace ini
