#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker/process_memory.h"
#include "checker/running_game.h"
#include "checker/velmorant_in_memory.h"
#include "host/build_signatures.h"

namespace checker {

// What the game's memory shows while it runs: its build, the copies of Velmorant loaded in it
// and where the call sites the plug-in hooks lead. Read only; nothing is written to it.

struct LoadedCopy {
    LoadedModule module;
    VelmorantMark mark;
};

// Where one of the call sites the plug-in hooks leads now.
struct SiteLead {
    enum class Kind {
        GamesOwnCall,  // into the game's program: as the game has it
        Velmorant,     // into the copy `copy`
        OtherModule,   // into another file mapped into the game: another program took it
        NoModule,      // into memory no file holds: another program took it
        NotACall,      // neither a call nor a jump: another program rewrote it
        Unreadable,
    };
    Kind kind = Kind::Unreadable;
    std::size_t copy = 0;
    std::string module;  // for Velmorant and OtherModule, the file's path
};

struct GameMemory {
    bool programFound = false;  // whether the game's image is among its modules
    std::uint32_t build = host::UnknownHostBuild;
    std::vector<LoadedCopy> copies;
    // For a build the plug-in binds to, each hooked site's, in the order the places list them
    // (the tick site, then the settings site); none otherwise.
    std::vector<SiteLead> sites;
};

// `program` is the game's program file, whose module holds the game's image (failing a module
// of that path, the first).
GameMemory ReadGameMemory(const ProcessMemory& memory, const std::string& program);

// The index of the copy every site leads into: the active copy. None when a site leads
// elsewhere or the build has no sites.
std::optional<std::size_t> HookingCopy(const GameMemory& memory);

// The game as it runs: a process whose program lies in the game's folder.
struct RunningGame {
    std::string program;
    ProcessView::Access access = ProcessView::Access::Gone;
    GameMemory memory;                         // when Readable
    std::optional<std::string> currentFolder;  // where it reads its settings, when told
    std::size_t others = 0;                    // further programs of the folder that run
    // Known by its name only: the system keeps its path to itself, so it may be a program of
    // that name in another folder.
    bool nameOnly = false;
};

// Of the processes running programs of `folder` (this check's own left out; one whose path the
// system does not tell counts when a program of its name is in the folder), the one whose
// memory holds a build of the game, failing that one holding Velmorant, failing that the
// first; none when none runs.
std::optional<RunningGame> FindRunningGame(const std::string& folder);

// Whether `running`, a program of the game's folder, is the game, whose program there is
// `gameFile` of the build `fileBuild` (none: the file tells no build it knows). One that shows
// no build and no Velmorant in its memory is another program of the folder (a launcher, a
// tool) when the game's own program is a build.
bool IsTheGame(const RunningGame& running, const std::string& gameFile,
               std::optional<std::uint32_t> fileBuild);

}  // namespace checker
