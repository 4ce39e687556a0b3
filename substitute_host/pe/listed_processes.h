#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/loaded_modules.h"
#include "pe/windows_types.h"

// The processes the stand-ins show a program that asks after the programs running: the one it
// runs in, and, when the host plays a game, that game beside it. Both are the host's own
// process: the game's memory is the host's memory, which the program reads as another
// process's.
namespace pe {

// From now on the host's process is also a running game: its program the file `programFile`
// (a Linux path), its image the range from `base` of `size` bytes, its libraries every module
// loaded before the PE program the host runs next, which is then a process of its own.
void PlayGame(const std::string& programFile, std::uintptr_t base, std::size_t size);

win::DWORD OwnProcessId();
// The game's process, when the host plays one.
std::optional<win::DWORD> GameProcessId();

struct ListedProcess {
    win::DWORD id;
    std::u16string program;  // the program file's full path
};
// The game first, when there is one, then the program's own process.
std::vector<ListedProcess> ListedProcesses();
std::optional<ListedProcess> ListedProcessOf(win::DWORD id);
// The files mapped into the process, its program first; none for an id not listed.
std::optional<std::vector<LoadedModule>> ModulesOfProcess(win::DWORD id);

}  // namespace pe
