#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pe/image_file.h"

// The image in memory: headers and sections at their addresses relative to its base, at the
// preferred base when that range is free.
namespace pe {

struct MappedImage {
    std::uint8_t* base = nullptr;
    std::size_t size = 0;

    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(base); }

    // `count` bytes at `rva`, which must lie inside the image; otherwise the DLL is refused,
    // naming `what`.
    std::uint8_t* at(std::uint64_t rva, std::uint64_t count, const char* what) const;
    template <typename T>
    T read(std::uint64_t rva, const char* what) const {
        T value;
        std::memcpy(&value, at(rva, sizeof value, what), sizeof value);
        return value;
    }
    template <typename T>
    void write(std::uint64_t rva, T value, const char* what) const {
        std::memcpy(at(rva, sizeof value, what), &value, sizeof value);
    }
    // A NUL-terminated string at `rva`, ending inside the image.
    std::string string(std::uint64_t rva, const char* what) const;
    // The address `va` as an offset into the image, which must hold it.
    std::uint32_t rvaOf(std::uint32_t va, const char* what) const;
};

// Maps the image readable and writable, with the headers and each section's bytes copied in
// and the rest zero: at the preferred base if that range is free, elsewhere otherwise; above
// 2 GiB when the host places memory there (see high_placement.h).
MappedImage MapImage(const ImageFile& file);
// Gives the headers and each section the protection Windows gives them.
void ProtectImage(const ImageFile& file, const MappedImage& image);
void UnmapImage(const MappedImage& image);

}  // namespace pe
