/*
 * Lays out a game image inside the host's span and plays the game's side of it. PresentBuild fills
 * the span with 0xCC and writes the build's signature word. It then lays a 5-byte jump at each
 * game routine the plug-in calls, leading to the functions here, and writes each call site's code
 * calling a per-site routine. SetVehicles feeds QueryPlayerVehicle, ApplyCameraJolt records jolts
 * for TakeJolts or ForgetJolts to drain, and PassSite runs a site as the game does. A second
 * patcher can be acted out per site: it keeps the call it finds, calls through a jump page outside
 * modules, and counts its passes.
 */
#include "game.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "allocation_refusal.h"
#include "game_code.h"
#include "host_span.h"
#include "outside_modules.h"
#include "platform/calling_convention.h"

namespace {

// The player's vehicles as game objects, and what the game's routines have been asked.
struct World {
    // Two 16-byte aligned objects; WriteVehicle writes up to offset 0x598, within the 0x600 bytes.
    alignas(16) std::uint8_t vehicles[2][0x600];
    bool present[2] = {false, false};
    std::vector<Jolt> jolts;
    // Starts at the places of build 0 (firstPlaces), so PresentedPlaces is valid before any
    // PresentBuild.
    const GamePlaces* places = &GamePlacesOf(0);
} world;

void* VELMORANT_CDECL QueryPlayerVehicle(std::int32_t player, std::int32_t flag) {
    // Flag 1 picks the first vehicle and every other flag the second; only player -1 gets one, and
    // an absent vehicle answers null.
    const int which = flag == 1 ? 0 : 1;
    return player == -1 && world.present[which] ? world.vehicles[which] : nullptr;
}

#pragma GCC diagnostic push
// GCC warns that thiscall belongs on member functions, yet honours it on free ones.
#pragma GCC diagnostic ignored "-Wattributes"
float VELMORANT_THISCALL VectorMagnitude(const float* vector) {
    // Summed in double and narrowed once: (3, 4, 0) gives 5.
    const double x = vector[0], y = vector[1], z = vector[2];
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}
#pragma GCC diagnostic pop

void VELMORANT_CDECL ApplyCameraJolt(const void* camera, float strength) {
    // The game's own record of the call: not one of the plug-in's allocations.
    const refusal::PluginCode game(false);
    world.jolts.push_back({camera, strength});
}

// The game's routine each site calls.
template <std::size_t Site>
void* VELMORANT_CDECL SiteRoutine() {
    // The site's constant comes back as a pointer; for site 0 ("tick") that is 0x71C4C0DE.
    return reinterpret_cast<void*>(std::uintptr_t{gameSites[Site].result});
}

// Another program's patches: per site, the bytes it found there.
struct AnotherProgram {
    // A key here means the site is patched: it blocks a second patch and is what an unpatch
    // restores.
    std::map<std::size_t, SiteBytes> kept;
    std::size_t passes = 0;
} anotherProgram;

std::uint32_t SiteAddress(std::size_t site) {
    return world.places->sites.at(site);
}

// Where the kept call at `site` went.
void* (*KeptCallee(std::size_t site))() {
    // The kept bytes are E8 and a little-endian rel32 counted from the end of the call.
    const SiteBytes& kept = anotherProgram.kept.at(site);
    std::uint32_t displacement = 0;
    std::memcpy(&displacement, kept.data() + 1, 4);
    const auto after = reinterpret_cast<std::uintptr_t>(HostPlace(SiteAddress(site))) + 5;
    // Sign-extended so that a backward call works: at site S, displacement 0xFFFFFFF0 leads to S +
    // 5 − 16 = S − 11.
    const auto offset = static_cast<std::intptr_t>(static_cast<std::int32_t>(displacement));
    return reinterpret_cast<void* (*)()>(after + static_cast<std::uintptr_t>(offset));
}

template <std::size_t Site>
void* VELMORANT_CDECL AnotherProgramsRoutine() {
    ++anotherProgram.passes;
    // Goes on to whatever the kept call reached and hands back its result.
    return KeptCallee(Site)();
}

// Per site, in the order of gameSites: the game's routine it calls, and the other program's.
using Routine = void* (*)();
struct RoutinesOfSite {
    Routine game;
    Routine anotherProgram;
};
template <std::size_t... Site>
constexpr std::array<RoutinesOfSite, GameSiteCount> RoutinesOfSites(std::index_sequence<Site...>) {
    // One pair per index, so each site has its own instantiations and distinct addresses.
    return {RoutinesOfSite{&SiteRoutine<Site>, &AnotherProgramsRoutine<Site>}...};
}
constexpr auto siteRoutines = RoutinesOfSites(std::make_index_sequence<GameSiteCount>());

// Where the other program's call at `site` leads: its code in memory no file is mapped to, as
// a patcher's own code lies, which jumps to the routine above.
std::uintptr_t AnotherProgramsEntry(std::size_t site) {
    constexpr std::size_t EntrySize = 16;
    // Built once on the first call. Each site gets a 16-byte slot holding a FarJump of 14 bytes on
    // 64-bit (6 + 8) or 7 bytes on 32-bit (1 + 4 + 2).
    static const std::uintptr_t page = [] {
        const std::uintptr_t code = PageOutsideModules();
        for (std::size_t each = 0; each < GameSiteCount; ++each) {
            const auto jump = game_code::FarJump(
                reinterpret_cast<std::uintptr_t>(siteRoutines[each].anotherProgram));
            std::memcpy(reinterpret_cast<void*>(code + each * EntrySize), jump.data(), jump.size());
        }
        return code;
    }();
    return page + site * EntrySize;
}

void Write(std::uint32_t address, const void* bytes, std::size_t count) {
    std::memcpy(HostPlace(address), bytes, count);
}

std::uintptr_t Place(std::uint32_t address) {
    return reinterpret_cast<std::uintptr_t>(HostPlace(address));
}

// The routines the plug-in calls lie in the game's image; here each is a jump to this
// program's own code.
void LayRoutine(std::uint32_t address, const void* code) {
    // A rel32 jump from the routine's own address; only its 5 bytes are written.
    Write(address, game_code::Jump(Place(address), reinterpret_cast<std::uintptr_t>(code)).data(),
          5);
}

void LaySite(std::size_t site) {
    const auto code = game_code::SiteCode(GameSiteBytes(site));
    // The code starts SiteEnter.size() bytes early, so the call itself lies exactly at the site
    // address.
    Write(SiteAddress(site) - static_cast<std::uint32_t>(game_code::SiteEnter.size()), code.data(),
          code.size());
}

}  // namespace

void PresentBuild(std::uint32_t build) {
    // The image is rewritten below, so no earlier patch survives.
    anotherProgram.kept.clear();
    std::memset(HostPlace(HostSpanBegin), 0xCC, HostSpanEnd - HostSpanBegin);
    // Build 0 and unknown builds have no row: no signature word is written, and the places are
    // firstPlaces.
    if (const GameBuild* row = GameBuildRow(build)) {
        Write(row->signature.address, &row->signature.word, 4);
    }
    const GamePlaces& places = GamePlacesOf(build);
    world.places = &places;
    LayRoutine(places.queryPlayerVehicle, reinterpret_cast<const void*>(&QueryPlayerVehicle));
    LayRoutine(places.vectorMagnitude, reinterpret_cast<const void*>(&VectorMagnitude));
    LayRoutine(places.applyCameraJolt, reinterpret_cast<const void*>(&ApplyCameraJolt));
    std::memset(HostPlace(places.camera), 0, 0x100);
    for (std::size_t site = 0; site < GameSiteCount; ++site) {
        LaySite(site);
    }
}

const GamePlaces& PresentedPlaces() {
    return *world.places;
}

void SetVehicles(std::optional<Vehicle> first, std::optional<Vehicle> second) {
    const std::optional<Vehicle> both[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        world.present[i] = both[i].has_value();
        // Zeroed even when absent, so a removed vehicle leaves no old kind or speed.
        std::memset(world.vehicles[i], 0, sizeof world.vehicles[i]);
        if (both[i]) {
            game_code::WriteVehicle(world.vehicles[i], both[i]->kind, both[i]->speed);
        }
    }
}

void* PassSite(std::size_t site) {
    const refusal::PluginCode plugin;
    // Enters at the SiteEnter bytes, not at the site, so the stack is set as the game's code sets
    // it before the call.
    return reinterpret_cast<Routine>(HostPlace(SiteAddress(site)) - game_code::SiteEnter.size())();
}

void* SiteResult(std::size_t site) {
    return siteRoutines.at(site).game();
}

std::vector<Jolt> TakeJolts() {
    std::vector<Jolt> jolts;
    jolts.swap(world.jolts);
    return jolts;
}

std::size_t ForgetJolts() {
    const std::size_t count = world.jolts.size();
    world.jolts.clear();
    return count;
}

void PatchSiteAsAnotherProgram(std::size_t site) {
    const SiteBytes found = SiteBytesNow(site);
    // Needs an E8 call at the site and no patch yet; a second patch would keep this program's own
    // call as the original.
    if (found[0] != 0xE8 || anotherProgram.kept.contains(site)) {
        throw std::invalid_argument("the other program patches a call it has not patched yet");
    }
    anotherProgram.kept[site] = found;
    const SiteBytes call = AnotherProgramsSiteBytes(site);
    Write(SiteAddress(site), call.data(), call.size());
}

void UnpatchSiteAsAnotherProgram(std::size_t site) {
    const auto kept = anotherProgram.kept.find(site);
    if (kept == anotherProgram.kept.end()) {
        throw std::invalid_argument("the other program has not patched the site");
    }
    Write(SiteAddress(site), kept->second.data(), kept->second.size());
    // Erased after the bytes are restored, so the site can be patched again.
    anotherProgram.kept.erase(kept);
}

SiteBytes AnotherProgramsSiteBytes(std::size_t site) {
    return game_code::Call(Place(SiteAddress(site)), AnotherProgramsEntry(site));
}

std::size_t TakeAnotherProgramsPasses() {
    return std::exchange(anotherProgram.passes, 0);
}

SiteBytes SiteBytesNow(std::size_t site) {
    SiteBytes bytes;
    std::memcpy(bytes.data(), HostPlace(SiteAddress(site)), bytes.size());
    return bytes;
}

SiteBytes GameSiteBytes(std::size_t site) {
    // Computed from the site's address just as LaySite does, so it equals SiteBytesNow while the
    // site is untouched.
    return game_code::Call(Place(SiteAddress(site)),
                           reinterpret_cast<std::uintptr_t>(siteRoutines.at(site).game));
}

std::vector<std::uint8_t> ImageSnapshot() {
    return {HostPlace(HostSpanBegin), HostPlace(HostSpanEnd)};
}

bool ImageHolds(const std::vector<std::uint8_t>& image) {
    // Four-iterator std::equal also compares lengths, so a snapshot of another size never matches.
    return std::equal(image.begin(), image.end(), HostPlace(HostSpanBegin), HostPlace(HostSpanEnd));
}
