#include "core/settings_file.h"

#include "ini/IniFileReader.h"
#include "ini/IniSelection.h"

namespace core {

std::optional<IniSection> ReadSettingsFile(const std::string& path) {
    IniDocument document;
    // Only the two values are kept, so that no settings file, however large, costs more memory
    // than its own size.
    if (!IniFileReader(path).readInto(
            document, IniSelection(SettingsSectionName, {ShakeIntensityKey, RequiredSpeedKey}))) {
        // A file that ran memory out part way counts as unreadable: what it left in the
        // document must not become settings.
        return std::nullopt;
    }
    return document.get(SettingsSectionName);
}

}  // namespace core
