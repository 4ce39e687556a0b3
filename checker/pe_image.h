#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "checker/byte_source.h"

// The parts of a Windows executable's headers that tell where each piece of the loaded image
// comes from in the file.

struct PeSection {
    std::string name;
    std::uint32_t virtualAddress = 0;  // relative to the image base
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;  // in the file
    std::uint32_t rawSize = 0;
    bool executable = false;
};

struct PeImage {
    std::uint16_t machine = 0;  // 0x014C for 32-bit x86
    bool wide = false;          // PE32+, a 64-bit image
    bool library = false;       // a DLL rather than a program
    std::uint64_t imageBase = 0;
    std::uint32_t headersSize = 0;
    std::uint32_t imageSize = 0;
    std::vector<PeSection> sections;
};

inline constexpr std::uint16_t MachineI386 = 0x014C;

// The headers of the executable in `bytes`, or one sentence saying why they are not those of
// one (not an executable, truncated, or headers no loader would accept).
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
