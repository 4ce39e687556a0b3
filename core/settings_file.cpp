#include "core/settings_file.h"

#include "ini/ini_file_reader.h"
#include "ini/ini_selection.h"

namespace core {

std::optional<ini::IniSection> ReadSettingsFile(const std::string& path) {
    ini::IniDocument document;
    // Only the two values are kept, so that no settings file, however large, costs more memory
    // than its own size.
    if (!ini::IniFileReader(path).readInto(
            document,
            ini::IniSelection(SettingsSectionName, {ShakeIntensityKey, RequiredSpeedKey}))) {
        // A file that ran memory out part way counts as unreadable: what it left in the
        // document must not become settings.
        return std::nullopt;
    }
    return document.get(SettingsSectionName);
}

}  // namespace core
