#pragma once

#include <cstdint>

// The code words by which each build of the game is told apart, as the game's images hold
// them: the stand-ins for the game (this program and the tests' images) write them from here.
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
