#include "checker/verdict.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "checker/concat.h"
#include "checker/setting_text.h"
#include "core/settings.h"
#include "host/build_signatures.h"

namespace checker {

namespace {

// Why the plug-in does nothing in the game; for a build it does not bind to, the build's
// number follows. Nothing when it works there, or when that cannot be told from the file.
const char* GameReason(const GameIdentification& game) {
    using Kind = GameIdentification::Kind;
    switch (game.kind) {
        case Kind::Identified:
            if (host::IsBoundBuild(game.build)) {
                return nullptr;
            }
            return game.build == host::UnknownHostBuild ? "it is an unknown build" : "it is build ";
        case Kind::Packed:
            return nullptr;
        case Kind::NotX86:
            return "it is not a 32-bit program";
        case Kind::Library:
        case Kind::NotAProgram:
            return "it is not a program";
        case Kind::Damaged:
            return "the game's program is damaged";
        case Kind::Unreadable:
            return "the game's program cannot be read";
    }
    return nullptr;
}

// What keeps the plug-in from being loaded, in words that follow its name.
const char* PluginReason(const PluginInstallation& plugin) {
    using State = PluginInstallation::State;
    switch (plugin.state) {
        case State::Missing:
            return " is missing";
        case State::NotVelmorant:
            return " is not Velmorant";
        case State::NotX86:
            return " is not a 32-bit library";
        case State::Unreadable:  // what it is cannot be told
        case State::Installed:
            return nullptr;
    }
    return nullptr;
}

// What of the file, in words that follow its name, keeps every setting at its missing value;
// nothing when the file was read with a [MAIN] section.
const char* WhatOfTheFile(const SettingsCheck& settings) {
    switch (settings.file) {
        case SettingsCheck::File::Missing:
            return settings.textFileBeside ? " has .txt added to its name" : " is missing";
        case SettingsCheck::File::Folder:
            return " is a folder";
        case SettingsCheck::File::Unreadable:
            return " cannot be read";
        case SettingsCheck::File::Read:
            break;
    }
    return settings.utf16             ? " is saved as UTF-16"
           : settings.carriageReturns ? " ends lines with CR alone"
           : settings.blank           ? " is empty"
           : settings.noSettingLines  ? " has no settings in it"
           : !settings.mainSection()  ? " has no [MAIN] line"
                                      : nullptr;
}

// What keeps the camera still, as the parts of a sentence: what, then what of it.
struct StillReason {
    std::string_view subject;
    const char* what;
    std::string_view detail;
};

// Why `setting` holds its missing value, which keeps the camera still.
StillReason WhyMissing(const SettingsCheck& settings, const SettingCheck& setting,
                       const std::string& name) {
    if (const char* what = WhatOfTheFile(settings)) {
        return {name, what, {}};
    }
    const std::string_view key = setting.setting->key;
    if (!setting.withColon.empty()) {
        return {key, " has ':' for '='", {}};
    }
    if (!setting.misspelling.empty()) {
        return {key, " is spelt ", setting.misspelling};
    }
    return {key, " is not set", {}};
}

std::optional<StillReason> SettingsReason(const SettingsCheck& settings, const std::string& name) {
    const std::optional<StillCamera> still = WhatKeepsTheCameraStill(settings);
    if (!still) {
        return std::nullopt;
    }
    const SettingCheck& setting = *still->check;
    if (!setting.set) {
        return WhyMissing(settings, setting, name);
    }
    return StillReason{setting.setting->key, still->how, {}};
}

}  // namespace

Verdict DecideVerdict(const GameIdentification& game, const PluginInstallation& plugin,
                      const SettingsCheck& settings, const std::string& settingsName,
                      const RunningGame* running) {
    if (const char* reason = GameReason(game)) {
        const bool numbered = game.kind == GameIdentification::Kind::Identified &&
                              game.build != host::UnknownHostBuild;
        return {Outcome::DoesNothing,
                Concat({"Result: Velmorant will do nothing in this game: ", reason,
                        numbered ? std::to_string(game.build) : std::string(), "."})};
    }
    // A game that ended while checked is told as one not running.
    const bool readable = running && running->access == ProcessView::Access::Readable;
    if (running && running->access == ProcessView::Access::Denied) {
        return {Outcome::CannotTell,
                "Result: cannot tell if the running game loaded Velmorant: it is not yours to "
                "read."};
    }
    if (readable) {
        if (running->memory.copies.empty()) {
            return {Outcome::NotLoaded,
                    "Result: the game runs without Velmorant: no plug-in loader loaded it."};
        }
        if (!HookingCopy(running->memory)) {
            return {Outcome::NotHooked,
                    "Result: Velmorant is loaded, but the game's calls do not all lead into it."};
        }
    } else if (game.kind == GameIdentification::Kind::Packed) {
        return {Outcome::CannotTell,
                "Result: cannot tell if Velmorant works: the game's program is packed."};
    } else if (plugin.state == PluginInstallation::State::Unreadable) {
        return {Outcome::CannotTell, Concat({"Result: cannot tell if Velmorant works: ",
                                             PluginFileName, " cannot be read."})};
    } else if (const char* reason = PluginReason(plugin)) {
        return {Outcome::NotInstalled,
                Concat({"Result: Velmorant is not installed: ", PluginFileName, reason, "."})};
    }
    if (const auto reason = SettingsReason(settings, settingsName)) {
        return {Outcome::NeverShakes, Concat({"Result: the camera will never shake: ",
                                              reason->subject, reason->what, reason->detail, "."})};
    }
    if (std::isnan(settings.of(core::ShakeIntensity).value)) {
        return {Outcome::CannotTell,
                "Result: cannot tell what the camera does: the plug-in passes the game a "
                "strength of NaN."};
    }
    const float required = settings.of(core::RequiredSpeed).value;
    const char* const from =
        required < 0.0f    ? "whenever the vehicle moves (and asks for a shake standing still)"
        : required == 0.0f ? "whenever the vehicle moves"
                           : "at speeds above ";
    const std::string above = required > 0.0f ? SettingText(required) : std::string();
    if (readable) {
        return {Outcome::WillShake, Concat({"Result: Velmorant is loaded and hooked: the camera "
                                            "shakes ",
                                            from, above, "."})};
    }
    // The game is not running, and it does not load the plug-in by itself.
    return {Outcome::WillShake,
            Concat({"Result: the camera will shake ", from, above, ", once a plug-in loader loads ",
                    PluginFileName, " into the game."})};
}

int ExitStatus(Outcome outcome, std::size_t problems) {
    return outcome == Outcome::WillShake && problems == 0 ? 0 : 1;
}

}  // namespace checker
