#include "core/settings_loader.h"

#include "core/setting_number.h"
#include "core/settings.h"
#include "ini/IniFileReader.h"
#include "ini/IniTable.h"

void LoadSettings() {
    IniDocument document;
    IniFileReader("velmorant.ini").readInto(document);
    const IniSection main = document.get("MAIN");
    ShakeIntensity = SettingNumber(main.get("ShakeIntensity"));
    RequiredSpeed = SettingNumber(main.get("RequiredSpeed"));
}
