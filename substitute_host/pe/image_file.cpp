/*
 * Bytes become an ImageFile in two stages. The shared reader parses the headers and refuses what
 * is no PE at all; CheckLoadable then refuses what that reader accepts but this host cannot map.
 * ReadImageFile only loads the whole file and hands it to ParseImageFile. Every refusal is an
 * ImageRefused carrying one line of reason.
 */
#include "pe/image_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <variant>

#include "pe_image/hex_text.h"
#include "pe_image/memory_bytes.h"

namespace pe {

namespace {

// The only section alignment accepted, because images are mapped and protected in 4 KiB pages.
constexpr std::uint32_t Page = 0x1000;
// The fields of a PE32 optional header before its data directories.
constexpr std::uint32_t Pe32Fields = 96;

// What the reader accepts of any executable and this host does not: anything but a PE32 image
// for i386 of the kind asked for, a layout other than the one it maps by, headers past the
// file's end and sections outside the image.
void CheckLoadable(const PeImage& image, std::uint64_t fileSize, ImageKind kind) {
    const std::string notOne =
        kind == ImageKind::Library ? "not a PE32 i386 DLL: " : "not a PE32 i386 program: ";
    if (image.machine != MachineI386) {
        throw ImageRefused(notOne + "machine " + HexText(image.machine));
    }
    const std::uint16_t wanted = kind == ImageKind::Library
                                     ? PeImage::ExecutableImage | PeImage::DynamicLinkLibrary
                                     : PeImage::ExecutableImage;
    // Only these two bits decide the kind: a DLL needs both set, a program the first without the
    // second. Other characteristic bits are ignored.
    constexpr std::uint16_t decisive = PeImage::ExecutableImage | PeImage::DynamicLinkLibrary;
    if ((image.characteristics & decisive) != wanted) {
        throw ImageRefused(notOne + "characteristics " + HexText(image.characteristics));
    }
    if (image.wide) {
        throw ImageRefused(notOne + "not a PE32 optional header");
    }
    if (image.optionalHeaderSize < Pe32Fields) {
        throw ImageRefused("the optional header is too short: " +
                           std::to_string(image.optionalHeaderSize) + " bytes");
    }
    // Compares with the smaller of the stated and known counts, so a header stating more
    // directories than are known needs only the known ones present.
    if (image.directories.size() < std::min(image.statedDirectories, PeImage::KnownDirectories)) {
        throw ImageRefused("the optional header is too short for its data directories");
    }
    if (image.sectionAlignment != Page) {
        throw ImageRefused("section alignment " + HexText(image.sectionAlignment) +
                           " is not the page size this host maps by");
    }
    // The base must be 64 KiB aligned. Headers larger than the image would leave no room for any
    // section.
    if (image.imageBase % 0x10000 != 0 || image.imageSize == 0 ||
        image.headersSize > image.imageSize) {
        throw ImageRefused("inconsistent optional header: base " + HexText(image.imageBase) +
                           ", size " + HexText(image.imageSize) + ", headers " +
                           HexText(image.headersSize));
    }
    if (image.headersSize > fileSize) {
        throw ImageRefused("the file is truncated: it ends inside its headers");
    }
    for (const PeSection& section : image.sections) {
        // A section with no virtual size occupies its raw size, as MapImage copies it. For
        // example, virtual address 0x1000 with 0x200 raw bytes needs an image of at least 0x1200.
        const std::uint64_t extent =
            section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        // Sections must start on a page boundary, after the headers.
        if (section.virtualAddress % Page != 0 || section.virtualAddress < image.headersSize ||
            section.virtualAddress + extent > image.imageSize) {
            throw ImageRefused("section " + section.name + " lies outside the image");
        }
    }
}

}  // namespace

ImageFile ParseImageFile(std::vector<std::uint8_t> bytes, ImageKind kind) {
    auto read = ParsePeImage(MemoryBytes(bytes));
    if (const auto* refusal = std::get_if<std::string>(&read)) {
        throw ImageRefused(*refusal);
    }
    // The bytes are moved in, so the checked headers travel with the data they describe.
    ImageFile file{std::move(bytes), std::move(std::get<PeImage>(read))};
    CheckLoadable(file.headers, file.bytes.size(), kind);
    return file;
}

ImageFile ReadImageFile(const std::string& path, ImageKind kind) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ImageRefused("cannot read " + path);
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
    return ParseImageFile(std::move(bytes), kind);
}

}  // namespace pe
