#pragma once

#include <string>
#include <vector>

#include "checker/player_console.h"

namespace checker {

// velmorant-check: tells a player whether the plug-in will shake the camera in a game folder,
// and if not, the reason and what to do.
struct CheckerStart {
    // The command line's, without the program name: none (the current folder is the game's),
    // the game's program or folder, or that and the settings file. UTF-8 on Windows, the
    // bytes the system uses elsewhere.
    std::vector<std::string> arguments;
    // The console window is this program's alone and closes when it ends: the report then
    // ends by waiting for Enter.
    bool ownConsole = false;
};

// Prints the report to `console` (UTF-8, at most 80 columns a line), its last line the verdict;
// returns the exit status: 0 when the camera will shake, 1 when it will not or cannot be told,
// 2 when there is nothing to check (a usage error, a path that does not exist, a folder
// without a program).
int RunChecker(const CheckerStart& start, PlayerConsole& console);

}  // namespace checker
