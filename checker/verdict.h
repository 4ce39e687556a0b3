#pragma once

#include <cstddef>
#include <string>

#include "checker/game_folder.h"
#include "checker/game_identification.h"
#include "checker/running_game_check.h"
#include "checker/settings_check.h"

namespace checker {

// The one conclusion the checker draws from everything it found.
enum class Outcome {
    WillShake,     // the camera will shake, from some speed on
    NeverShakes,   // installed in a game it works in, but the settings keep the camera still
    DoesNothing,   // the game is not one the plug-in works in
    CannotTell,    // the game's program does not show its build until it runs, the
                   // plug-in's file cannot be read, or the game is passed a shake of no number
    NotInstalled,  // no working copy of the plug-in where the game loads it
    NotLoaded,     // the game runs without the plug-in
    NotHooked,     // the running game has the plug-in loaded, but a call site leads elsewhere
};

struct Verdict {
    Outcome outcome;
    std::string line;  // the last line of the report: the outcome and its one reason
};

// Game first (nothing helps in a game the plug-in does not know), then the installation (in
// the running game, when one runs: what its memory holds), then the settings. `settingsName`
// is the settings file's name as the player sees it; `running`, the game as it runs, if it
// does.
Verdict DecideVerdict(const GameIdentification& game, const PluginInstallation& plugin,
                      const SettingsCheck& settings, const std::string& settingsName,
                      const RunningGame* running = nullptr);

// 0 only when the camera will shake and the report names no problem: nothing needs a look.
int ExitStatus(Outcome outcome, std::size_t problems);

}  // namespace checker
