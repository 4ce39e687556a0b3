#pragma once

#include <cstdint>

// The builds of the game that the stand-ins for it present (this program and the tests' images),
// with the code words by which each is told apart, as the game's images hold them. The test
// side's one list of builds: tests/CMakeLists.txt reads its programs' builds from the table.
struct GameSignature {
    std::uint32_t address;  // preferred-base address
    std::uint32_t word;     // as read little-endian
    std::uint32_t build;
};

constexpr GameSignature gameSignatures[] = {
    {0x00401000, 0x53EC8B55, 1001}, {0x00401000, 0x16197BE9, 1002}, {0x008245BC, 0x000094BF, 1011},
    {0x008252FC, 0x000094BF, 1101}, {0x0082533C, 0x000094BF, 1111}, {0x00858D51, 0x3539F633, 3200},
    {0x00858C61, 0x3539F633, 3210},
};

// Whether a build is one the plug-in binds to: its call sites are hooked and its camera shakes.
constexpr bool IsBoundGameBuild(std::uint32_t build) {
    return build == 1001 || build == 1002;
}

// Whether the stand-ins present `build`; 0, no build's signature, is presented as well.
constexpr bool IsPresentedGameBuild(std::uint32_t build) {
    if (build == 0) {
        return true;
    }
    for (const GameSignature& signature : gameSignatures) {
        if (signature.build == build) {
            return true;
        }
    }
    return false;
}
