#pragma once

#include <string>

#include "ini/IniTable.h"

// Where the two settings are kept: the file the game's working folder holds under this name,
// its section and its keys.
inline constexpr const char* SettingsFileName = "velmorant.ini";
inline constexpr const char* SettingsSectionName = "MAIN";
inline constexpr const char* ShakeIntensityKey = "ShakeIntensity";
inline constexpr const char* RequiredSpeedKey = "RequiredSpeed";

struct SettingsFile {
    bool read = false;  // the file could be opened and read
    IniSection main;    // its settings section; empty when the file or the section is missing
};

// The settings section of the file at `path`, read afresh.
SettingsFile ReadSettingsFile(const std::string& path);
