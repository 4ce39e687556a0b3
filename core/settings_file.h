#pragma once

#include <optional>
#include <string>

#include "core/settings.h"
#include "ini/ini_table.h"

namespace core {

// Where the settings are kept: the file the game's working folder holds under this name, and
// its section; the keys are the settings' own (SettingList).
inline constexpr const char* SettingsFileName = "velmorant.ini";
inline constexpr const char* SettingsSectionName = "MAIN";

// The settings section of the file at `path`, read afresh: empty when the file has no such
// section, nothing when the file cannot be opened and read with memory to spare. Only the
// settings' keys are kept of it, so that a file of any size takes little more memory than its
// own size.
[[nodiscard]] std::optional<ini::IniSection> ReadSettingsFile(const std::string& path);

}  // namespace core
