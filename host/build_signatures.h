#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "host/host_places.h"

namespace host {

// The builds of the host executable, one row each: the code word by which the build is told
// apart and, for a build this library binds to, where its places lie. The plug-in reads the
// words from the running image; velmorant-check reads them from the executable file. Everything
// that depends on which builds are bound (the events' sites, the host references, the checker's
// texts) follows from the rows.

constexpr std::uint32_t UnknownHostBuild = 0;

struct BuildSignature {
    std::uint32_t address;  // preferred-base address (image at 0x00400000)
    std::uint32_t word;     // as read little-endian: 0x53EC8B55 is the bytes 55 8B EC 53
    std::uint32_t build;
    std::optional<HostPlaces> places;  // none: a build this library never touches
};

constexpr std::optional<HostPlaces> NotBound = std::nullopt;

// Tested in this order; the first match wins.
inline constexpr BuildSignature BuildSignatures[] = {
    {0x00401000, 0x53EC8B55, 1001, SharedLayout}, {0x00401000, 0x16197BE9, 1002, SharedLayout},
    {0x008245BC, 0x000094BF, 1011, NotBound},     {0x008252FC, 0x000094BF, 1101, NotBound},
    {0x0082533C, 0x000094BF, 1111, NotBound},     {0x00858D51, 0x3539F633, 3200, NotBound},
    {0x00858C61, 0x3539F633, 3210, NotBound},
};

// Where `build` holds this library's places: none for a build that is not bound, or not listed.
constexpr std::optional<HostPlaces> PlacesOf(
    std::uint32_t build, std::span<const BuildSignature> rows = BuildSignatures) {
    for (const BuildSignature& row : rows) {
        if (row.build == build) {
            return row.places;
        }
    }
    return std::nullopt;
}

// Whether this library binds to `build`: hooks its sites, reads its data, calls its routines.
constexpr bool IsBoundBuild(std::uint32_t build) {
    return PlacesOf(build).has_value();
}

constexpr std::size_t BoundBuildCount(std::span<const BuildSignature> rows = BuildSignatures) {
    std::size_t count = 0;
    for (const BuildSignature& row : rows) {
        count += row.places.has_value() ? 1 : 0;
    }
    return count;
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
