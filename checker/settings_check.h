#pragma once

#include <string>
#include <vector>

// The two settings as the plug-in will read them from a settings file, with what a player
// should know about each.
struct SettingCheck {
    std::string key;
    float value = 0.0f;                 // what the plug-in will use
    std::vector<std::string> warnings;  // each a sentence
};

struct SettingsCheck {
    bool read = false;  // the file was found and could be read
    SettingCheck shakeIntensity, requiredSpeed;
};

SettingsCheck CheckSettingsFile(const std::string& path);

// A setting's value as a player would write it: the shortest text that reads back the same.
std::string SettingText(float value);
