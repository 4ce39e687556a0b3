#include "core/settings_loader.h"

#include <new>

#include "core/setting_number.h"
#include "core/settings.h"
#include "core/settings_file.h"

namespace core {

float SettingValue(const ini::IniSection& main, const Setting& setting) noexcept {
    try {
        if (const auto reading = ReadSettingNumber(main.get(setting.key))) {
            return reading->value;
        }
    } catch (const std::bad_alloc&) {
    }
    return setting.missing;
}

void LoadSettings() {
    ini::IniSection main;
    try {
        // A file that cannot be read leaves the section empty: every setting takes its
        // missing value.
        main = ReadSettingsFile(SettingsFileName).value_or(ini::IniSection());
    } catch (const std::bad_alloc&) {
        // As for a file that cannot be read.
    }
    for (const Setting& setting : SettingList) {
        *setting.store = SettingValue(main, setting);
    }
}

}  // namespace core
