#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ini {

// Which sections and keys of a text a read keeps: everything, or some keys of one section.
// A reader that needs only a few values names them, so that the memory a read takes does not
// grow with the rest of the file. Names match as the tables match them (see foldKey).
class IniSelection {
public:
    // Everything.
    IniSelection() = default;
    // Only `keys` of `section`.
    IniSelection(std::string section, std::vector<std::string> keys);

    [[nodiscard]] bool keepsSection(std::string_view name) const;
    [[nodiscard]] bool keepsKey(std::string_view key) const;

private:
    bool everything = true;
    std::string section;            // folded
    std::vector<std::string> keys;  // folded
};

}  // namespace ini
