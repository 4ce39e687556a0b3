#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

// The builds of the game that the stand-ins for it present (this program and the tests' images),
// each one row: the code word by which it is told apart, whether the plug-in binds to it, and
// where it has the places the plug-in uses. The test side's one list of builds, kept apart from
// the plug-in's own so that the stand-ins check it rather than repeat it.

// The call sites of the game the plug-in hooks, each a 5-byte call of a game routine that takes
// no argument and returns a value of its own. A build's row places them in this order.
struct GameSite {
    std::string_view name;  // as scenarios and tests call it
    std::uint32_t result;   // what the game's routine called there returns
};

inline constexpr GameSite gameSites[] = {{"tick", 0x71C4C0DE}, {"init", 0x1A17C0DE}};
inline constexpr std::size_t GameSiteCount = std::size(gameSites);

// The index in gameSites of the site called `name`, if there is one.
constexpr std::optional<std::size_t> FindGameSite(std::string_view name) {
    for (std::size_t i = 0; i < GameSiteCount; ++i) {
        if (gameSites[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

// The index of a site that must be there; a constant where `name` is one.
constexpr std::size_t GameSiteIndex(std::string_view name) {
    const std::optional<std::size_t> site = FindGameSite(name);
    if (!site) {
        throw std::invalid_argument("no site of that name");
    }
    return *site;
}

// Where a build has what the plug-in uses, by preferred-base address (image at 0x00400000).
struct GamePlaces {
    std::array<std::uint32_t, GameSiteCount> sites;  // in the order of gameSites
    std::uint32_t queryPlayerVehicle;                // cdecl
    std::uint32_t vectorMagnitude;                   // thiscall, float result
    std::uint32_t applyCameraJolt;                   // cdecl
    std::uint32_t camera;                            // the camera object
};

// The places of builds 1001 and 1002. The builds the plug-in does not bind to, and a game with no
// build's signature, hold their code at the same places, so that leaving it alone is the plug-in's
// own doing.
inline constexpr GamePlaces firstPlaces = {
    {0x0053C077, 0x00748CFB}, 0x0056E0D0, 0x004082C0, 0x0050A970, 0x00B6F028};

struct GameSignature {
    std::uint32_t address;  // preferred-base address
    std::uint32_t word;     // as read little-endian
};

struct GameBuild {
    std::uint32_t build;
    GameSignature signature;
    bool bound;  // its call sites are hooked and its camera shakes
    GamePlaces places;
};

inline constexpr GameBuild gameBuilds[] = {
    {1001, {0x00401000, 0x53EC8B55}, true, firstPlaces},
    {1002, {0x00401000, 0x16197BE9}, true, firstPlaces},
    {1011, {0x008245BC, 0x000094BF}, false, firstPlaces},
    {1101, {0x008252FC, 0x000094BF}, false, firstPlaces},
    {1111, {0x0082533C, 0x000094BF}, false, firstPlaces},
    {3200, {0x00858D51, 0x3539F633}, false, firstPlaces},
    {3210, {0x00858C61, 0x3539F633}, false, firstPlaces},
};

// The row of `build`; none for 0, a game with no build's signature, or a build not presented.
constexpr const GameBuild* GameBuildRow(std::uint32_t build) {
    for (const GameBuild& row : gameBuilds) {
        if (row.build == build) {
            return &row;
        }
    }
    return nullptr;
}

constexpr bool IsBoundGameBuild(std::uint32_t build) {
    const GameBuild* row = GameBuildRow(build);
    return row != nullptr && row->bound;
}

// Whether the stand-ins present `build`; 0, no build's signature, is presented as well.
constexpr bool IsPresentedGameBuild(std::uint32_t build) {
    return build == 0 || GameBuildRow(build) != nullptr;
}

// Where the game of `build` (or of no build's signature, 0) has its places.
constexpr const GamePlaces& GamePlacesOf(std::uint32_t build) {
    const GameBuild* row = GameBuildRow(build);
    return row != nullptr ? row->places : firstPlaces;
}
