#include "core/settings_loader.h"

#include "core/setting_number.h"
#include "core/settings.h"
#include "core/settings_file.h"

void LoadSettings() {
    const IniSection main = ReadSettingsFile(SettingsFileName).main;
    ShakeIntensity = SettingNumber(main.get(ShakeIntensityKey));
    RequiredSpeed = SettingNumber(main.get(RequiredSpeedKey));
}
