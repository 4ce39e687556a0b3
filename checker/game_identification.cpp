#include "checker/game_identification.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "checker/file_bytes.h"
#include "host/build_signatures.h"
#include "pe_image/pe_image.h"

namespace checker {

namespace {

// Where the plug-in's preferred-base addresses start: it reads each one at the running image's
// base plus its distance from here, whatever base the file asks for.
constexpr std::uint32_t PreferredBase = 0x00400000;

// Sections that the common executable packers name after themselves.
bool PackerSection(std::string_view name) {
    constexpr std::string_view packers[] = {"UPX0",     "UPX1",     "UPX2",    ".aspack",
                                            ".MPRESS1", ".MPRESS2", "MPRESS1", "MPRESS2",
                                            ".petite",  "PEC2",     ".nsp0",   ".nsp1"};
    for (const std::string_view packer : packers) {
        if (name == packer) {
            return true;
        }
    }
    return false;
}

struct WordReading {
    std::optional<std::uint32_t> word;  // none when no part of the image lies there
    bool madeAtRunTime = false;         // some byte is code that only exists once running
    bool cutShort = false;              // some byte lies past the file's end
};

WordReading ReadImageWord(const pe::PeImage& image, const pe::ByteSource& bytes,
                          std::uint32_t rva) {
    WordReading reading;
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const pe::ImageByte place = pe::LocateImageByte(image, rva + i);
        std::array<std::uint8_t, 1> byte{};
        switch (place.origin) {
            case pe::ImageByte::Origin::Unmapped:
                return reading;
            case pe::ImageByte::Origin::RunTimeOnly:
                reading.madeAtRunTime = reading.madeAtRunTime || place.executable;
                break;
            case pe::ImageByte::Origin::File:
                if (!bytes.read(place.fileOffset, byte)) {
                    reading.cutShort = true;
                    return reading;
                }
                break;
        }
        word |= static_cast<std::uint32_t>(byte[0]) << (8 * i);
    }
    reading.word = word;
    return reading;
}

// Whether the file begins as a Windows program does, whatever follows: "MZ" and, unless the
// file ends first, the "PE" header where the MS-DOS header points.
bool StartsAsWindowsProgram(const pe::ByteSource& bytes) {
    std::array<std::uint8_t, 0x40> dos{};
    if (bytes.size() < 2 || !bytes.read(0, std::span(dos).first(2)) || dos[0] != 'M' ||
        dos[1] != 'Z') {
        return false;
    }
    if (!bytes.read(0, dos)) {
        return true;
    }
    const std::uint32_t at =
        dos[0x3C] | dos[0x3D] << 8 | dos[0x3E] << 16 | static_cast<std::uint32_t>(dos[0x3F]) << 24;
    std::array<std::uint8_t, 4> pe{};
    return !bytes.read(at, pe) ? at < bytes.size()
                               : pe == std::array<std::uint8_t, 4>{'P', 'E', 0, 0};
}

}  // namespace

GameIdentification IdentifyGameFile(const std::string& path) {
    const FileBytes bytes(path);
    if (!bytes.open()) {
        return {};
    }
    return IdentifyGame(bytes);
}

GameIdentification IdentifyGame(const pe::ByteSource& bytes) {
    using Kind = GameIdentification::Kind;
    GameIdentification result;
    const auto parsed = pe::ParsePeImage(bytes);
    const pe::PeImage* const headers = std::get_if<pe::PeImage>(&parsed);
    if (!headers) {
        result.kind = StartsAsWindowsProgram(bytes) ? Kind::Damaged : Kind::NotAProgram;
        return result;
    }
    const pe::PeImage& image = *headers;
    result.imageBase = image.imageBase;
    if (image.machine != pe::MachineI386 || image.wide) {
        result.kind = Kind::NotX86;
        return result;
    }
    if (image.library()) {
        result.kind = Kind::Library;
        return result;
    }

    bool madeAtRunTime = false;
    bool cutShort = false;
    const std::uint32_t build = host::FirstMatchingBuild([&](std::uint32_t address) {
        const WordReading reading = ReadImageWord(image, bytes, address - PreferredBase);
        madeAtRunTime = madeAtRunTime || reading.madeAtRunTime;
        cutShort = cutShort || reading.cutShort;
        return reading.word;
    });
    if (cutShort) {
        result.kind = Kind::Damaged;
        return result;
    }
    result.kind = Kind::Identified;
    result.build = build;
    if (result.build == host::UnknownHostBuild) {
        for (const pe::PeSection& section : image.sections) {
            madeAtRunTime = madeAtRunTime || PackerSection(section.name);
        }
        if (madeAtRunTime) {
            result.kind = Kind::Packed;
        }
    }
    return result;
}

}  // namespace checker
