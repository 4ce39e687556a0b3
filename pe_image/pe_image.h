#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pe_image/byte_source.h"

namespace pe {

// The headers of a Windows executable: where each piece of the loaded image comes from in the
// file, and what a loader needs besides. Read from any file a player points at, so nothing in
// them is trusted beyond what reading them checks.

struct PeSection {
    static constexpr std::uint32_t Code = 0x00000020;
    static constexpr std::uint32_t Executes = 0x20000000;
    static constexpr std::uint32_t Reads = 0x40000000;
    static constexpr std::uint32_t Writes = 0x80000000;

    std::string name;                  // printable ASCII, anything else as '?'
    std::uint32_t virtualAddress = 0;  // relative to the image base
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;  // in the file
    std::uint32_t rawSize = 0;
    std::uint32_t characteristics = 0;

    // Code by either flag: compilers and packers each set one or the other.
    bool executable() const { return (characteristics & (Code | Executes)) != 0; }
};

struct PeDataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

enum class PeDirectory : std::size_t { Imports = 1, BaseRelocations = 5, Tls = 9 };

struct PeImage {
    static constexpr std::uint16_t RelocationsStripped = 0x0001;
    static constexpr std::uint16_t ExecutableImage = 0x0002;
    static constexpr std::uint16_t DynamicLinkLibrary = 0x2000;
    // A loader knows this many data directories; any more are not read.
    static constexpr std::uint32_t KnownDirectories = 16;

    std::uint16_t machine = 0;          // 0x014C for 32-bit x86
    std::uint16_t characteristics = 0;  // the file header's
    bool wide = false;                  // PE32+, a 64-bit image
    std::uint16_t optionalHeaderSize = 0;
    std::uint64_t imageBase = 0;
    std::uint32_t entryPoint = 0;  // relative to the image base; 0 for none
    std::uint32_t sectionAlignment = 0;
    std::uint32_t headersSize = 0;
    std::uint32_t imageSize = 0;
    // The data directories the optional header says it has, and those of them (at most
    // KnownDirectories) that lie inside it: the rest are not read.
    std::uint32_t statedDirectories = 0;
    std::vector<PeDataDirectory> directories;
    std::vector<PeSection> sections;

    bool library() const { return (characteristics & DynamicLinkLibrary) != 0; }
    // The directory at `index`, empty when the image has none there.
    PeDataDirectory directory(PeDirectory index) const;
};

inline constexpr std::uint16_t MachineI386 = 0x014C;

// The headers of the executable in `bytes`, or one sentence saying why they are not those of
// one (not an executable, truncated, or headers no loader would accept). Each section's file
// data lies inside the file.
std::variant<PeImage, std::string> ParsePeImage(const ByteSource& bytes);

// Where the byte at `rva` (relative to the image base) of the loaded image comes from.
struct ImageByte {
    enum class Origin {
        File,         // the file's byte at `fileOffset`
        RunTimeOnly,  // a section's space beyond its file data: zero when loaded, filled later
        Unmapped,     // nothing of the image lies there
    };
    Origin origin = Origin::Unmapped;
    std::uint64_t fileOffset = 0;
    bool executable = false;  // in a section of code
};
ImageByte LocateImageByte(const PeImage& image, std::uint32_t rva);

}  // namespace pe
