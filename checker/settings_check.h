#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace checker {

// The settings as the plug-in will read them from a settings file, and what in the file explains
// them: how the file was saved and where in it the settings were written.

// A problem and what the player can do about it, each a sentence.
struct Advice {
    std::string problem;
    std::string action;
};

struct SettingCheck {
    const core::Setting* setting = nullptr;
    bool set = false;              // the key is in [MAIN]
    std::string text;              // its value as written, when set
    float value = 0.0f;            // what the plug-in will use
    std::string misspelling;       // a key in [MAIN], as written, probably meant to be this one
    std::string withColon;         // a line in [MAIN] giving it with ':' for '=', as written
    std::size_t times = 0;         // the lines of [MAIN] that set it: the last one counts
    bool joined = false;           // that last line is lines joined by a carriage return alone
    std::vector<Advice> warnings;  // about the value as written
};

struct SettingsCheck {
    // Nothing found yet: no file, and every setting at its missing value.
    SettingsCheck();

    enum class File {
        Read,        // found and read
        Missing,     // no such file
        Folder,      // a folder has the name
        Unreadable,  // there, but the plug-in cannot read it
    };
    File file = File::Missing;
    [[nodiscard]] bool mainSection() const { return mainSections != 0; }
    bool textFileBeside = false;   // velmorant.ini.txt beside it, or in its place
    bool utf16 = false;            // saved as UTF-16, with or without a byte-order mark
    bool carriageReturns = false;  // a line ended by a carriage return alone, which joins lines
    bool blank = false;            // nothing but whitespace
    bool noSettingLines = false;   // no section line and no line that sets anything
    std::size_t mainSections = 0;  // [MAIN] lines the plug-in recognises
    // When a setting is missing from [MAIN] but written elsewhere: the section it is under, as
    // written, or empty with `beforeSections` when it stands above every section line.
    std::string otherSection;
    bool beforeSections = false;
    // One per setting of core::SettingList, in its order.
    std::array<SettingCheck, core::SettingList.size()> settings;

    // The check of the setting the plug-in keeps in `store`.
    [[nodiscard]] const SettingCheck& of(const float& store) const {
        return settings[core::SettingIndex(store)];
    }
    [[nodiscard]] SettingCheck& of(const float& store) {
        return settings[core::SettingIndex(store)];
    }
};

// Reads the file at `path` with the plug-in's own reader, from the file's folder as the
// plug-in reads it from the game's, and looks through its lines for what explains the values.
SettingsCheck CheckSettingsFile(const std::string& path);

// What is wrong with the settings file and what to do, in order: the file first, then each
// setting in the list's order. `name` is the file's name as the player sees it.
std::vector<Advice> SettingsAdvice(const SettingsCheck& check, const std::string& name);

// The setting whose value keeps the camera still, and how it does, in words that follow its
// key; nothing when the values let the camera shake.
struct StillCamera {
    const SettingCheck* check;
    const char* how;
};
std::optional<StillCamera> WhatKeepsTheCameraStill(const SettingsCheck& check);

}  // namespace checker
