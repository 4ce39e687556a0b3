// The reading of a game executable (pe_image/, and the checker's identification of the build on
// it), on any bytes a player's folder may hold: the headers either come back with every section's
// file data inside the file and only the data directories the optional header holds, or are refused
// with a reason; every byte of the loaded image is placed inside the file or said not to be there,
// and a build is named only when its signature word is where the loaded image would hold it. Now
// and then the same bytes go through a file, and must be judged the same.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "checker/game_identification.h"
#include "host/build_signatures.h"
#include "pe_image/memory_bytes.h"
#include "pe_image/pe_image.h"

using host::BuildSignature;
using host::BuildSignatures;
using host::UnknownHostBuild;

namespace {

using checker::GameIdentification;
using pe::ByteSource;
using pe::ImageByte;
using pe::PeImage;
using pe::PeSection;

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void requirePlaced(const PeImage& image, const ByteSource& bytes, std::uint32_t rva) {
    const ImageByte place = pe::LocateImageByte(image, rva);
    switch (place.origin) {
        case ImageByte::Origin::File:
            // The headers are read where they are; a section's byte only from its file data,
            // which parsing found inside the file.
            require(rva < image.headersSize ? place.fileOffset == rva
                                            : place.fileOffset < bytes.size());
            break;
        case ImageByte::Origin::RunTimeOnly:
            require(rva >= image.headersSize && rva < image.imageSize);
            break;
        case ImageByte::Origin::Unmapped:
            require(rva >= image.headersSize && !place.executable);
            break;
    }
}

// Every edge of the headers and of each section, and each signature place.
void requireImagePlaced(const PeImage& image, const ByteSource& bytes) {
    std::vector<std::uint32_t> edges{0, image.headersSize - 1, image.headersSize,
                                     image.imageSize - 1, image.imageSize};
    for (const PeSection& section : image.sections) {
        for (const std::uint32_t size : {section.virtualSize, section.rawSize}) {
            edges.insert(edges.end(), {section.virtualAddress, section.virtualAddress + size - 1,
                                       section.virtualAddress + size});
        }
    }
    for (const BuildSignature& signature : BuildSignatures) {
        edges.push_back(signature.address - 0x00400000);
    }
    for (const std::uint32_t rva : edges) {
        requirePlaced(image, bytes, rva);
    }
}

std::uint32_t WordAt(const PeImage& image, const ByteSource& bytes, std::uint32_t rva) {
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const ImageByte place = pe::LocateImageByte(image, rva + i);
        std::array<std::uint8_t, 1> byte{};
        if (place.origin == ImageByte::Origin::File) {
            require(bytes.read(place.fileOffset, byte));
        }
        require(place.origin != ImageByte::Origin::Unmapped);
        word |= std::uint32_t{byte[0]} << (8 * i);
    }
    return word;
}

void requireJudged(const GameIdentification& found, const ByteSource& bytes) {
    using Kind = GameIdentification::Kind;
    const auto parsed = pe::ParsePeImage(bytes);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        require(!problem->empty());
        require(found.kind == Kind::Damaged || found.kind == Kind::NotAProgram);
        require(found.build == UnknownHostBuild);
        return;
    }
    const PeImage& image = std::get<PeImage>(parsed);
    require(!image.sections.empty() && image.sections.size() <= 96);
    for (const PeSection& section : image.sections) {
        require(section.rawSize == 0 ||
                std::uint64_t{section.rawOffset} + section.rawSize <= bytes.size());
    }
    const std::uint32_t directoriesAt = image.wide ? 112 : 96;
    require(image.directories.empty() ||
            (image.directories.size() <= PeImage::KnownDirectories &&
             image.directories.size() <= image.statedDirectories &&
             directoriesAt + image.directories.size() * 8 <= image.optionalHeaderSize));
    requireImagePlaced(image, bytes);
    require(found.imageBase == image.imageBase);
    require((image.machine != pe::MachineI386 || image.wide) == (found.kind == Kind::NotX86));
    require((found.kind == Kind::Library) ==
            (image.machine == pe::MachineI386 && !image.wide && image.library()));
    require(found.kind != Kind::NotAProgram && found.kind != Kind::Unreadable);
    if (found.kind == Kind::Packed) {
        require(found.build == UnknownHostBuild);
    }
    if (found.build != UnknownHostBuild) {
        require(found.kind == Kind::Identified);
        const auto* signature =
            std::find_if(std::begin(BuildSignatures), std::end(BuildSignatures),
                         [&](const BuildSignature& each) { return each.build == found.build; });
        require(signature != std::end(BuildSignatures));
        require(WordAt(image, bytes, signature->address - 0x00400000) == signature->word);
    }
}

GameIdentification IdentifiedFromFile(std::span<const std::uint8_t> bytes) {
    const std::string path = "executable_image_fuzz.exe";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    return checker::IdentifyGameFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const pe::MemoryBytes bytes(input);
    const GameIdentification found = checker::IdentifyGame(bytes);
    requireJudged(found, bytes);

    // A few inputs go through a file too; the first one always does.
    static unsigned inputs = 0;
    if (inputs++ % 256 == 0) {
        const GameIdentification fromFile = IdentifiedFromFile(input);
        require(fromFile.kind == found.kind && fromFile.build == found.build &&
                fromFile.imageBase == found.imageBase);
    }
    return 0;
}
