/*
 * Reads a running game's memory and picks, among the processes whose program lies in the game's
 * folder, the one that is the game. ReadGameMemory finds the program's module, gathers the other
 * modules that carry the Velmorant mark, tells the build from signature words read relative to
 * where the image was actually loaded, then decodes the branch at each hooked site to see where it
 * leads. FindRunningGame opens each candidate process with a ProcessView, reads it through
 * ViewedProcess and keeps the best-ranked one. HookingCopy and IsTheGame then judge what was
 * gathered.
 */
#include "checker/running_game_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "checker/same_path.h"
#include "checker/system_services.h"
#include "host/host_address.h"

namespace checker {

namespace {

bool Holds(const LoadedModule& module, std::uintptr_t address) {
    // Unsigned subtraction wraps an address below `base` to a huge value, so one comparison checks
    // both ends: with base 0x400000 and size 0x1000, 0x3FFFFF fails and 0x400FFF gives 0xFFF,
    // which holds.
    return address - module.base < module.size;
}

SiteLead LeadOf(const ProcessMemory& memory, const std::vector<LoadedModule>& modules,
                const GameMemory& game, const LoadedModule& program, std::uintptr_t site) {
    std::array<std::uint8_t, 5> branch{};
    if (!memory.read(site, branch.data(), branch.size())) {
        // A site that cannot be read keeps the default kind, Unreadable.
        return {};
    }
    // Only a five-byte call (0xE8) or jump (0xE9) with a signed 32-bit displacement counts as a
    // branch.
    if (branch[0] != 0xE8 && branch[0] != 0xE9) {
        return {SiteLead::Kind::NotACall, 0, {}};
    }
    std::int32_t displacement = 0;
    std::memcpy(&displacement, branch.data() + 1, 4);
    // The displacement counts from the instruction's end and is sign-extended, so 0xFFFFFFF0 (-16)
    // at site 0x401000 leads to 0x400FF5.
    const std::uintptr_t target =
        site + 5 + static_cast<std::uintptr_t>(static_cast<std::intptr_t>(displacement));
    // A copy first: the span from the program's lowest to its highest part may hold libraries.
    for (std::size_t copy = 0; copy < game.copies.size(); ++copy) {
        if (Holds(game.copies[copy].module, target)) {
            return {SiteLead::Kind::Velmorant, copy, game.copies[copy].module.path};
        }
    }
    if (Holds(program, target)) {
        return {SiteLead::Kind::GamesOwnCall, 0, {}};
    }
    for (const LoadedModule& module : modules) {
        if (Holds(module, target)) {
            return {SiteLead::Kind::OtherModule, 0, module.path};
        }
    }
    return {SiteLead::Kind::NoModule, 0, {}};
}

}  // namespace

GameMemory ReadGameMemory(const ProcessMemory& memory, const std::string& program) {
    GameMemory game;
    const std::vector<LoadedModule> modules = memory.modules();
    // The module of the program's path, or else the first, which the system lists first when
    // it tells which module is the program: a path the two spell differently misses no game.
    auto own = std::find_if(modules.begin(), modules.end(), [&](const LoadedModule& module) {
        return SamePath(module.path, program);
    });
    // Still the end only when the process lists no modules.
    own = own == modules.end() ? modules.begin() : own;
    for (auto module = modules.begin(); module != modules.end(); ++module) {
        // The program's own module is never taken for a copy, even if it carries the mark.
        if (auto mark = VelmorantMarkIn(memory, *module); mark && module != own) {
            game.copies.push_back({*module, std::move(*mark)});
        }
    }
    if (own == modules.end()) {
        return game;
    }
    game.programFound = true;
    // Where the plug-in reads a place: the image's base plus its distance from the preferred
    // base, in wrapping arithmetic as the plug-in does.
    const auto at = [&](std::uint32_t address) {
        // A place stays at the same distance from the actual base as from the preferred one, even
        // when the image loaded below it.
        return own->base + static_cast<std::uintptr_t>(address - host::HostPreferredBase);
    };
    // A word that cannot be read gives nullopt to FirstMatchingBuild rather than a zero.
    game.build =
        host::FirstMatchingBuild([&](std::uint32_t address) -> std::optional<std::uint32_t> {
            std::uint32_t word = 0;
            if (!memory.read(at(address), &word, sizeof word)) {
                return std::nullopt;
            }
            return word;
        });
    // A build without places leaves `sites` empty.
    if (const auto places = host::PlacesOf(game.build)) {
        for (const std::uint32_t site : {places->tickSite, places->initSite}) {
            // LeadOf looks up `game.copies`, so the copies must be gathered before the sites.
            game.sites.push_back(LeadOf(memory, modules, game, *own, at(site)));
        }
    }
    return game;
}

std::optional<std::size_t> HookingCopy(const GameMemory& memory) {
    std::optional<std::size_t> copy;
    for (const SiteLead& site : memory.sites) {
        // Any site that leads elsewhere, or into a different copy than an earlier site, rules out
        // a single active copy.
        if (site.kind != SiteLead::Kind::Velmorant || (copy && *copy != site.copy)) {
            return std::nullopt;
        }
        copy = site.copy;
    }
    // Stays empty when there are no sites.
    return copy;
}

std::optional<RunningGame> FindRunningGame(const std::string& folder) {
    std::optional<RunningGame> chosen;
    int chosenRank = -1;
    std::size_t running = 0;
    const std::uint32_t own = ThisProcessId();
    for (const RunningProcess& process : RunningProcesses()) {
        RunningGame game;
        game.program = process.program;
        if (game.program.empty() && !process.name.empty()) {
            const std::string named = PathInFolder(folder, process.name);
            // A bare name is trusted only when a file of that name exists in the folder.
            if (KindOfPath(named) == PathKind::File) {
                game.program = named;
                game.nameOnly = true;
            }
        }
        if (process.id == own || game.program.empty() ||
            !SamePath(FolderOf(game.program), folder)) {
            continue;
        }
        const ProcessView view(process.id);
        game.access = view.access();
        // A process that is already gone is not counted among those running.
        if (game.access == ProcessView::Access::Gone) {
            continue;
        }
        ++running;
        if (game.access == ProcessView::Access::Readable) {
            game.memory = ReadGameMemory(ViewedProcess(view), game.program);
            game.currentFolder = view.currentFolder();
        }
        // One that ended while it was read showed nothing true of a running game.
        if (view.access() == ProcessView::Access::Gone) {
            continue;
        }
        // Unreadable 0, a known build 3, Velmorant copies only 2, otherwise 1; the strict
        // comparison below keeps the first of equal rank.
        const int rank = game.access != ProcessView::Access::Readable  ? 0
                         : game.memory.build != host::UnknownHostBuild ? 3
                         : !game.memory.copies.empty()                 ? 2
                                                                       : 1;
        if (rank > chosenRank) {
            chosen = std::move(game);
            chosenRank = rank;
        }
    }
    if (chosen) {
        chosen->others = running - 1;
    }
    return chosen;
}

bool IsTheGame(const RunningGame& running, const std::string& gameFile,
               std::optional<std::uint32_t> fileBuild) {
    const bool showsNothing = running.access == ProcessView::Access::Readable &&
                              running.memory.build == host::UnknownHostBuild &&
                              running.memory.copies.empty();
    // A readable process with no build and no copies is taken for the game only when the file
    // tells no known build or the paths match.
    return !showsNothing || !fileBuild || SamePath(running.program, gameFile);
}

}  // namespace checker
