#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A PE32 DLL for i386 as its file describes it, checked before anything is mapped: headers
// complete, the machine, the kind of image, and every section's bytes inside the file and
// inside the image.
namespace pe {

struct Section {
    std::string name;
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
    std::uint32_t characteristics;
};

struct DataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

enum Directory : std::size_t { Imports = 1, BaseRelocations = 5, Tls = 9 };

constexpr std::uint32_t SectionExecutes = 0x20000000;
constexpr std::uint32_t SectionReads = 0x40000000;
constexpr std::uint32_t SectionWrites = 0x80000000;

struct ImageFile {
    std::vector<std::uint8_t> bytes;
    std::uint16_t characteristics = 0;
    std::uint32_t imageBase = 0;
    std::uint32_t sizeOfImage = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t entryPoint = 0;  // relative to the image base; 0 for none
    std::array<DataDirectory, 16> directories{};
    std::vector<Section> sections;
};

constexpr std::uint16_t RelocationsStripped = 0x0001;

// Reads and checks the file at `path`. Throws ImageRefused, whose what() is one line saying
// what is wrong.
ImageFile ReadImageFile(const std::string& path);
ImageFile ParseImageFile(std::vector<std::uint8_t> bytes);

class ImageRefused : public std::exception {
public:
    explicit ImageRefused(std::string reason) : reason(std::move(reason)) {}
    const char* what() const noexcept override { return reason.c_str(); }

private:
    std::string reason;
};

}  // namespace pe
