#include "checker/game_identification.h"

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "checker/file_bytes.h"
#include "checker/pe_image.h"
#include "host/build_signatures.h"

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

WordReading ReadImageWord(const PeImage& image, const ByteSource& bytes, std::uint32_t rva) {
    WordReading reading;
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const ImageByte place = LocateImageByte(image, rva + i);
        std::array<std::uint8_t, 1> byte{};
        switch (place.origin) {
            case ImageByte::Origin::Unmapped:
                return reading;
            case ImageByte::Origin::RunTimeOnly:
                reading.madeAtRunTime = reading.madeAtRunTime || place.executable;
                break;
            case ImageByte::Origin::File:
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

}  // namespace

GameIdentification IdentifyGameFile(const std::string& path) {
    const FileBytes bytes(path);
    if (!bytes.open()) {
        GameIdentification result;
        result.problem = "cannot be opened as a file";
        return result;
    }
    return IdentifyGame(bytes);
}

GameIdentification IdentifyGame(const ByteSource& bytes) {
    GameIdentification result;
    auto parsed = ParsePeImage(bytes);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        result.problem = *problem;
        return result;
    }
    const PeImage& image = std::get<PeImage>(parsed);
    result.imageBase = image.imageBase;
    if (image.machine != MachineI386 || image.wide) {
        result.kind = GameIdentification::Kind::NotLoadable;
        result.problem = "not a 32-bit x86 program: the 32-bit plug-in cannot be loaded into it";
        return result;
    }
    if (image.library) {
        result.kind = GameIdentification::Kind::NotLoadable;
        result.problem = "a DLL, not a program";
        return result;
    }

    bool madeAtRunTime = false;
    bool cutShort = false;
    const std::uint32_t build = FirstMatchingBuild([&](std::uint32_t address) {
        const WordReading reading = ReadImageWord(image, bytes, address - PreferredBase);
        madeAtRunTime = madeAtRunTime || reading.madeAtRunTime;
        cutShort = cutShort || reading.cutShort;
        return reading.word;
    });
    if (cutShort) {
        result.problem = "the file is truncated: it ends before its headers say";
        return result;
    }
    result.kind = GameIdentification::Kind::Identified;
    result.build = build;
    if (result.build == UnknownHostBuild) {
        for (const PeSection& section : image.sections) {
            madeAtRunTime = madeAtRunTime || PackerSection(section.name);
        }
        if (madeAtRunTime) {
            result.kind = GameIdentification::Kind::Packed;
        }
    }
    return result;
}
