#include "core/settings_loader.h"

#include <new>

#include "core/setting_number.h"
#include "core/settings.h"
#include "core/settings_file.h"

namespace core {

namespace {

// The setting under `key`; one whose lookup runs out of memory counts as missing, so that no
// value of an earlier load stays in force.
float ReadSetting(const ini::IniSection& main, const char* key) noexcept {
    try {
        return SettingNumber(main.get(key));
    } catch (const std::bad_alloc&) {
        return 0.0f;
    }
}

}  // namespace

void LoadSettings() {
    ini::IniSection main;
    try {
        // A file that cannot be read leaves the section empty: both settings become 0.0.
        main = ReadSettingsFile(SettingsFileName).value_or(ini::IniSection());
    } catch (const std::bad_alloc&) {
        // As for a file that cannot be read.
    }
    ShakeIntensity = ReadSetting(main, ShakeIntensityKey);
    RequiredSpeed = ReadSetting(main, RequiredSpeedKey);
}

}  // namespace core
