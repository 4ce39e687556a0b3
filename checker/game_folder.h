#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/game_identification.h"
#include "checker/version_resource.h"

namespace checker {

// What a game folder holds that the plug-in's work depends on: the game's program and the
// copies of the plug-in.

// A copy of the game's program beside it, named as a copy ("game - Copy.exe", "game.exe.bak"),
// which is a build of the game the plug-in knows.
struct GameCopy {
    std::string file;
    std::uint32_t build = 0;
};

struct GameChoice {
    std::string file;  // empty when the folder holds no program
    GameIdentification identification;
    std::size_t programs = 0;  // in the folder, this check left out
    // When the program is not a build the plug-in works in: its copies beside it, by name.
    std::vector<GameCopy> copies;
};

// The game's program in `folder`: the first, by name, that is a build of the game the plug-in
// knows, or the program it is named a copy of ("game.exe" for "game - Copy.exe"), which is the
// one the game's shortcuts start; failing that, a packed one, whose build cannot be told;
// failing that, the first. The programs after the one taken are not looked at.
GameChoice ChooseGame(const std::string& folder);

// `file` as the game's program, named by the player.
GameChoice GivenGame(const std::string& file);

struct PluginCopy {
    std::string file;
    FileVersion version;
    std::string place;  // the folder it is in, within the game's; empty for the game's own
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
    // Libraries (.dll, .asi) under other names that are copies of Velmorant, and those of any
    // name in the folders of the game's folder, where plug-in loaders look too.
    std::vector<PluginCopy> otherCopies;
};

// An array, so that a sentence naming it knows its length as it is compiled.
inline constexpr char PluginFileName[] = "velmorant.dll";

PluginInstallation FindPlugin(const std::string& folder);

}  // namespace checker
