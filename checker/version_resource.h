#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "pe_image/byte_source.h"
#include "pe_image/pe_image.h"

namespace checker {

// What a Windows file's version information says: the numbers of its fixed part and its
// product name, the two things that tell a copy of Velmorant and its release.
struct FileVersion {
    std::uint16_t major = 0, minor = 0, patch = 0;
    std::string productName;  // ASCII letters kept, anything else as '?'

    auto operator<=>(const FileVersion& other) const {
        return std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch);
    }
    bool operator==(const FileVersion& other) const { return (*this <=> other) == 0; }
    std::string text() const;  // "0.2.0"
};

// The version information of the image in `bytes`, found through its resource section;
// nothing when it has none or it cannot be read.
std::optional<FileVersion> ReadFileVersion(const pe::PeImage& image, const pe::ByteSource& bytes);

}  // namespace checker
