#include "pe/image_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pe {

namespace {

constexpr std::uint16_t MachineI386 = 0x014C;
constexpr std::uint16_t ExecutableImage = 0x0002;
constexpr std::uint16_t DynamicLinkLibrary = 0x2000;
constexpr std::uint16_t Pe32Magic = 0x010B;
constexpr std::uint32_t Page = 0x1000;
constexpr std::size_t SectionHeaderSize = 40;

std::string Hex(std::uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

// Bounded little-endian reads: a field past the end of the file refuses the file.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes(bytes) {}

    bool has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes.size() && count <= bytes.size() - offset;
    }
    template <typename T>
    T at(std::uint64_t offset, const char* what) const {
        if (!has(offset, sizeof(T))) {
            throw ImageRefused(std::string("truncated: the file ends inside its ") + what);
        }
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }

private:
    const std::vector<std::uint8_t>& bytes;
};

}  // namespace

ImageFile ParseImageFile(std::vector<std::uint8_t> bytes) {
    const Reader file(bytes);
    ImageFile image;
    if (!file.has(0, 2) || bytes[0] != 'M' || bytes[1] != 'Z') {
        throw ImageRefused("not a PE32 i386 DLL: no MZ header");
    }
    const auto peOffset = file.at<std::uint32_t>(0x3C, "MZ header");
    if (file.at<std::uint32_t>(peOffset, "PE header") != 0x00004550) {
        throw ImageRefused("not a PE32 i386 DLL: no PE signature");
    }
    const std::uint64_t header = std::uint64_t{peOffset} + 4;
    const auto machine = file.at<std::uint16_t>(header, "file header");
    if (machine != MachineI386) {
        throw ImageRefused("not a PE32 i386 DLL: machine " + Hex(machine));
    }
    const auto sectionCount = file.at<std::uint16_t>(header + 2, "file header");
    const auto optionalSize = file.at<std::uint16_t>(header + 16, "file header");
    image.characteristics = file.at<std::uint16_t>(header + 18, "file header");
    if ((image.characteristics & (ExecutableImage | DynamicLinkLibrary)) !=
        (ExecutableImage | DynamicLinkLibrary)) {
        throw ImageRefused("not a PE32 i386 DLL: characteristics " + Hex(image.characteristics));
    }
    const std::uint64_t optional = header + 20;
    if (file.at<std::uint16_t>(optional, "optional header") != Pe32Magic) {
        throw ImageRefused("not a PE32 i386 DLL: not a PE32 optional header");
    }
    if (!file.has(optional, optionalSize) || optionalSize < 96) {
        throw ImageRefused("truncated: the file ends inside its optional header");
    }
    image.entryPoint = file.at<std::uint32_t>(optional + 16, "optional header");
    image.imageBase = file.at<std::uint32_t>(optional + 28, "optional header");
    const auto sectionAlignment = file.at<std::uint32_t>(optional + 32, "optional header");
    image.sizeOfImage = file.at<std::uint32_t>(optional + 56, "optional header");
    image.sizeOfHeaders = file.at<std::uint32_t>(optional + 60, "optional header");
    const auto directoryCount = file.at<std::uint32_t>(optional + 92, "optional header");
    if (sectionAlignment != Page) {
        throw ImageRefused("section alignment " + Hex(sectionAlignment) +
                           " is not the page size this host maps by");
    }
    if (image.imageBase % 0x10000 != 0 || image.sizeOfImage == 0 ||
        image.sizeOfHeaders > image.sizeOfImage) {
        throw ImageRefused("inconsistent optional header: base " + Hex(image.imageBase) +
                           ", size " + Hex(image.sizeOfImage) + ", headers " +
                           Hex(image.sizeOfHeaders));
    }
    if (!file.has(0, image.sizeOfHeaders)) {
        throw ImageRefused("truncated: the file ends inside its headers");
    }
    const std::uint64_t directories = optional + 96;
    for (std::uint32_t index = 0; index < directoryCount && index < image.directories.size();
         ++index) {
        if (std::uint64_t{index} * 8 + 8 > optionalSize - 96u) {
            throw ImageRefused("the optional header is too short for its data directories");
        }
        image.directories[index] = {
            file.at<std::uint32_t>(directories + index * 8, "data directories"),
            file.at<std::uint32_t>(directories + index * 8 + 4, "data directories")};
    }
    std::uint64_t at = optional + optionalSize;
    for (std::uint16_t index = 0; index < sectionCount; ++index, at += SectionHeaderSize) {
        if (!file.has(at, SectionHeaderSize)) {
            throw ImageRefused("truncated: the file ends inside its section table");
        }
        Section section;
        const char* const name = reinterpret_cast<const char*>(bytes.data() + at);
        section.name.assign(name, strnlen(name, 8));
        section.virtualSize = file.at<std::uint32_t>(at + 8, "section table");
        section.virtualAddress = file.at<std::uint32_t>(at + 12, "section table");
        section.rawSize = file.at<std::uint32_t>(at + 16, "section table");
        section.rawOffset = file.at<std::uint32_t>(at + 20, "section table");
        section.characteristics = file.at<std::uint32_t>(at + 36, "section table");
        if (section.rawSize != 0 && !file.has(section.rawOffset, section.rawSize)) {
            throw ImageRefused("section " + section.name + " lies beyond the end of the file (" +
                               Hex(section.rawOffset) + " + " + Hex(section.rawSize) + " > " +
                               Hex(static_cast<std::uint32_t>(bytes.size())) + ")");
        }
        const std::uint64_t extent =
            section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        if (section.virtualAddress % Page != 0 || section.virtualAddress < image.sizeOfHeaders ||
            section.virtualAddress + extent > image.sizeOfImage) {
            throw ImageRefused("section " + section.name + " lies outside the image");
        }
        image.sections.push_back(section);
    }
    image.bytes = std::move(bytes);
    return image;
}

ImageFile ReadImageFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ImageRefused("cannot read " + path);
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
    return ParseImageFile(std::move(bytes));
}

}  // namespace pe
