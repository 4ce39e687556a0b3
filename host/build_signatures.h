#pragma once

#include <cstdint>
#include <optional>

namespace host {

// The code words by which the builds of the host executable are told apart. The plug-in reads
// them from the running image; velmorant-check reads them from the executable file.

constexpr std::uint32_t UnknownHostBuild = 0;

struct BuildSignature {
    std::uint32_t address;  // preferred-base address (image at 0x00400000)
    std::uint32_t word;     // as read little-endian: 0x53EC8B55 is the bytes 55 8B EC 53
    std::uint32_t build;
};

// Tested in this order; the first match wins.
inline constexpr BuildSignature BuildSignatures[] = {
    {0x00401000, 0x53EC8B55, 1001}, {0x00401000, 0x16197BE9, 1002}, {0x008245BC, 0x000094BF, 1011},
    {0x008252FC, 0x000094BF, 1101}, {0x0082533C, 0x000094BF, 1111}, {0x00858D51, 0x3539F633, 3200},
    {0x00858C61, 0x3539F633, 3210},
};

// True for 1001 and 1002, the builds whose code and data this library knows.
constexpr bool IsBoundBuild(std::uint32_t build) {
    return build == 1001 || build == 1002;
}

// The build of the first row whose word `readWord(address)` gives, each row read afresh;
// UnknownHostBuild when none does. A row whose word cannot be read (no value) does not match.
template <typename ReadWord>
[[nodiscard]] std::uint32_t FirstMatchingBuild(ReadWord&& readWord) {
    for (const BuildSignature& signature : BuildSignatures) {
        const std::optional<std::uint32_t> word = readWord(signature.address);
        if (word && *word == signature.word) {
            return signature.build;
        }
    }
    return UnknownHostBuild;
}

}  // namespace host
