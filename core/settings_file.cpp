#include "core/settings_file.h"

#include "ini/IniFileReader.h"

SettingsFile ReadSettingsFile(const std::string& path) {
    IniDocument document;
    const bool read = IniFileReader(path).readInto(document);
    return {read, document.get(SettingsSectionName)};
}
