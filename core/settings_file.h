#pragma once

#include <string>

#include "ini/ini_table.h"

// Where the two settings are kept: the file the game's working folder holds under this name,
// its section and its keys.
inline constexpr const char* SettingsFileName = "velmorant.ini";
inline constexpr const char* SettingsSectionName = "MAIN";
inline constexpr const char* ShakeIntensityKey = "ShakeIntensity";
inline constexpr const char* RequiredSpeedKey = "RequiredSpeed";

struct SettingsFile {
    bool read = false;     // the file could be opened and read, with memory to spare
    ini::IniSection main;  // its settings section; empty when the file or the section is missing
};

// The two settings of the file at `path`, read afresh: only they are kept of its settings
// section, so that a file of any size takes little more memory than its own size.
[[nodiscard]] SettingsFile ReadSettingsFile(const std::string& path);
