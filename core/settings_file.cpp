#include "core/settings_file.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ini/ini_file_reader.h"
#include "ini/ini_selection.h"

namespace core {

namespace {

// The keys of every setting, taken as constants: the entries themselves, texts and all, are
// then built into the library once, for the loader, not once more for this file.
template <std::size_t... Index>
std::vector<std::string> SettingKeys(std::index_sequence<Index...>) {
    static constexpr std::array<const char*, sizeof...(Index)> keys{SettingList[Index].key...};
    return {keys.begin(), keys.end()};
}

}  // namespace

std::optional<ini::IniSection> ReadSettingsFile(const std::string& path) {
    ini::IniDocument document;
    // Only the settings' values are kept, so that no settings file, however large, costs more
    // memory than its own size.
    if (!ini::IniFileReader(path).readInto(
            document,
            ini::IniSelection(SettingsSectionName,
                              SettingKeys(std::make_index_sequence<SettingList.size()>())))) {
        // A file that ran memory out part way counts as unreadable: what it left in the
        // document must not become settings.
        return std::nullopt;
    }
    return document.get(SettingsSectionName);
}

}  // namespace core
