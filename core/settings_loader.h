#pragma once

#include "core/settings.h"
#include "ini/ini_table.h"

namespace core {

// The settings loader: reads "velmorant.ini" from the current directory and overwrites every
// setting of SettingList from its section "MAIN", in the list's order. A setting whose key is
// missing or holds no number takes its missing value. Runs after each pass of the host's
// settings call site.
void LoadSettings();

// The value `setting` takes from the settings section `main`: the number its value starts
// with, or the setting's missing value when there is none or memory runs out looking it up, so
// that no value of an earlier load stays in force.
[[nodiscard]] float SettingValue(const ini::IniSection& main, const Setting& setting) noexcept;

}  // namespace core
