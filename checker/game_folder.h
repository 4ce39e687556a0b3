#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "checker/game_identification.h"
#include "checker/version_resource.h"

namespace checker {

// What a game folder holds that the plug-in's work depends on: the game's program and the
// copies of the plug-in.

struct GameChoice {
    std::string file;  // empty when the folder holds no program
    GameIdentification identification;
    std::size_t programs = 0;  // in the folder, this check left out
};

// The game's program in `folder`: the first, by name, that is a build of the game the plug-in
// knows; failing that, a packed one, whose build cannot be told; failing that, the first.
// The programs after the one taken are not looked at.
GameChoice ChooseGame(const std::string& folder);

struct PluginCopy {
    std::string file;
    FileVersion version;
};

struct PluginInstallation {
    enum class State {
        Missing,       // no velmorant.dll
        Unreadable,    // a velmorant.dll that cannot be opened to read: held, or not the player's
        NotVelmorant,  // a velmorant.dll without Velmorant's version information
        NotX86,        // Velmorant's, but not a 32-bit x86 library: the game cannot load it
        Installed,
    };
    State state = State::Missing;
    std::string file;     // velmorant.dll as the folder spells it
    FileVersion version;  // when Installed
    // Libraries (.dll, .asi) under other names that are copies of Velmorant.
    std::vector<PluginCopy> otherCopies;
};

inline constexpr const char* PluginFileName = "velmorant.dll";

PluginInstallation FindPlugin(const std::string& folder);

}  // namespace checker
