#pragma once

#include <array>
#include <cstddef>

namespace core {

// The user's settings. Each is kept in a process-wide float, written only by the settings
// loader and read only by the tick handler, both inside the host's calls, and holds its missing
// value until the host first passes its settings call site.
extern float ShakeIntensity;
extern float RequiredSpeed;

// One setting of section "MAIN" of the settings file.
struct Setting {
    const char* key;
    // What it does, in the words of the player's documents.
    const char* meaning;
    // What the plug-in uses when the key is absent or its value starts with no number.
    float missing;
    // What the sample settings file sets it to.
    float sample;
    float* store;
};

// Every setting, in the order the loader writes them. Everything that reads, checks or shows
// the settings takes them from here.
inline constexpr std::array SettingList{
    Setting{"ShakeIntensity", "how hard the camera shakes", 0.0f, 0.05f, &ShakeIntensity},
    Setting{"RequiredSpeed", "the camera shakes only while the vehicle is faster than this", 0.0f,
            0.5f, &RequiredSpeed},
};

// The place of the setting kept in `store` in SettingList.
constexpr std::size_t SettingIndex(const float& store) {
    std::size_t index = 0;
    while (SettingList[index].store != &store) {
        ++index;
    }
    return index;
}

constexpr const Setting& SettingOf(const float& store) {
    return SettingList[SettingIndex(store)];
}

}  // namespace core
