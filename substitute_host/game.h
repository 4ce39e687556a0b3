#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "game_builds.h"

// The stand-in game: its image at the host's preferred base with the signature word of a
// chosen build, and, where that build has them, the routines the plug-in calls, the camera
// object and the call sites the plug-in hooks (gameSites), each a 5-byte call of a game
// routine; and the player's vehicles. A site is told by its index in gameSites.

struct Vehicle {
    std::int32_t kind;
    float speed;
};

struct Jolt {
    const void* camera;
    float strength;
};

using SiteBytes = std::array<std::uint8_t, 5>;

// Lays out the image as `build` has it: its signature word (none for 0) and the game's code.
void PresentBuild(std::uint32_t build);
// Where the build presented last has its places.
const GamePlaces& PresentedPlaces();

// The vehicles QueryPlayerVehicle answers with flag 1 and with flag 0 from now on.
void SetVehicles(std::optional<Vehicle> first, std::optional<Vehicle> second);

// Executes the site's call instruction as the game's own code does and returns its result.
void* PassSite(std::size_t site);
// What the routine called at the site returns in the game: the site's result must be this.
void* SiteResult(std::size_t site);

// The camera shakes asked for since the last call.
std::vector<Jolt> TakeJolts();
// How many camera shakes were asked for since the last call, forgetting them.
std::size_t ForgetJolts();

// Another program patching a site after the plug-in, as a second call-site hook would: it keeps
// the five bytes it finds there, a call, and writes a call of its own code in their place, which
// lies in memory no file is mapped to, counts its pass and calls what the kept call called.
// Unpatching writes the kept bytes back. Only a site holding a call can be patched; a patched site
// cannot be patched again.
void PatchSiteAsAnotherProgram(std::size_t site);
void UnpatchSiteAsAnotherProgram(std::size_t site);
// The call the other program writes at the site.
SiteBytes AnotherProgramsSiteBytes(std::size_t site);
// How many passes went through the other program's routines since the last call.
std::size_t TakeAnotherProgramsPasses();

SiteBytes SiteBytesNow(std::size_t site);
// The site's own call instruction, as the game has it.
SiteBytes GameSiteBytes(std::size_t site);
std::vector<std::uint8_t> ImageSnapshot();
// Whether the image holds `image`, compared in place: a snapshot of several MiB is costly to
// take, most of all under an emulator, and a load is compared with several.
bool ImageHolds(const std::vector<std::uint8_t>& image);
