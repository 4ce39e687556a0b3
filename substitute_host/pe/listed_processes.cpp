/*
 * Answers process queries for two processes that are both this one: the own process, whose id is
 * getpid's, and, after PlayGame, a game process whose id is four more. The loaded modules are
 * split between them by the library bases PlayGame recorded. Those bases follow the game's image,
 * and every other loaded module follows the own process's program. The mutex `guard` protects
 * `game`, and the helpers that read it expect the caller to hold it.
 */
#include "pe/listed_processes.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "pe/windows_paths.h"

namespace pe {

namespace {

struct Game {
    LoadedModule image;
    std::vector<std::uintptr_t> libraries;  // by base
};

std::mutex guard;
std::optional<Game> game;

// The host's own program, as the system would list it: its file, and the span of its loaded
// segments.
LoadedModule HostProgram() {
    char path[4096];
    // readlink does not end the path with a null, so the string is built from the returned length;
    // a failure returns -1, which gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    LoadedModule program{WindowsPathOf(std::string(path, length > 0 ? length : 0)), 0, 0};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* into) {
            auto& module = *static_cast<LoadedModule*>(into);
            std::uintptr_t low = ~std::uintptr_t{0}, high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD) {
                    low = std::min<std::uintptr_t>(low, info->dlpi_addr + segment.p_vaddr);
                    high = std::max<std::uintptr_t>(
                        high, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
                }
            }
            // The base is rounded down to a 4096-byte page, and the size runs to the end of the
            // highest segment. Segments loaded from 0x8048100 to 0x8050000 give base 0x8048000 and
            // size 0x8000.
            module.base = low & ~std::uintptr_t{0xFFF};
            module.size = high - module.base;
            return 1;  // the main program comes first
        },
        &program);
    return program;
}

// The program's own process: the PE program the host runs, or else the host's own program,
// with every library it loaded, but those the game holds.
std::vector<LoadedModule> OwnModules() {
    std::vector<LoadedModule> modules;
    std::vector<LoadedModule> loaded = LoadedModulesInOrder();
    const auto program = std::find_if(loaded.begin(), loaded.end(), [](const LoadedModule& m) {
        return m.base == ProgramModule();
    });
    // When no loaded module sits at ProgramModule's base, the host's own executable heads the
    // list.
    modules.push_back(program != loaded.end() ? *program : HostProgram());
    for (const LoadedModule& module : loaded) {
        const bool games = game && std::find(game->libraries.begin(), game->libraries.end(),
                                             module.base) != game->libraries.end();
        if (module.base != modules.front().base && !games) {
            modules.push_back(module);
        }
    }
    return modules;
}

// Needs `game` set and `guard` held. Only the game's libraries that are still loaded follow its
// image, in load order, so one unloaded since PlayGame drops out.
std::vector<LoadedModule> GameModules() {
    std::vector<LoadedModule> modules{game->image};
    for (const LoadedModule& module : LoadedModulesInOrder()) {
        if (std::find(game->libraries.begin(), game->libraries.end(), module.base) !=
            game->libraries.end()) {
            modules.push_back(module);
        }
    }
    return modules;
}

}  // namespace

void PlayGame(const std::string& programFile, std::uintptr_t base, std::size_t size) {
    Game played{{WindowsPathOf(programFile), base, size}, {}};
    // Taken before locking `guard`; LoadedModulesInOrder locks a mutex of its own. Only the bases
    // are kept, so modules loaded later stay out of the game.
    for (const LoadedModule& module : LoadedModulesInOrder()) {
        played.libraries.push_back(module.base);
    }
    const std::lock_guard lock(guard);
    game = std::move(played);
}

win::DWORD OwnProcessId() {
    return static_cast<win::DWORD>(::getpid());
}

std::optional<win::DWORD> GameProcessId() {
    const std::lock_guard lock(guard);
    // Windows counts process ids in fours; any other than the own one serves.
    return game ? std::optional<win::DWORD>(OwnProcessId() + 4) : std::nullopt;
}

std::vector<ListedProcess> ListedProcesses() {
    std::vector<ListedProcess> listed;
    if (const auto id = GameProcessId()) {
        listed.push_back(*ListedProcessOf(*id));
    }
    listed.push_back(*ListedProcessOf(OwnProcessId()));
    return listed;
}

std::optional<ListedProcess> ListedProcessOf(win::DWORD id) {
    const auto modules = ModulesOfProcess(id);
    if (!modules) {
        return std::nullopt;
    }
    return ListedProcess{id, modules->front().path};
}

std::optional<std::vector<LoadedModule>> ModulesOfProcess(win::DWORD id) {
    // Asked before locking, since GameProcessId takes `guard` itself and a std::mutex cannot be
    // locked twice by the same thread.
    const auto gameId = GameProcessId();
    const std::lock_guard lock(guard);
    if (id == OwnProcessId()) {
        return OwnModules();
    }
    if (gameId && id == *gameId) {
        return GameModules();
    }
    return std::nullopt;
}

}  // namespace pe
