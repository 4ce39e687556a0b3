#include "checker/version_resource.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "checker/concat.h"

namespace checker {

namespace {

constexpr std::uint32_t VersionResourceType = 16;
constexpr std::uint32_t SubdirectoryFlag = 0x80000000;
constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;
// Version information is a few hundred bytes; anything far larger is not what it claims.
constexpr std::uint32_t LargestVersionInfo = 0x10000;

std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return U16(bytes, at) | static_cast<std::uint32_t>(U16(bytes, at + 2)) << 16;
}

// `count` bytes of the loaded image from `rva`, when the file holds all of them in one run.
std::optional<std::vector<std::uint8_t>> ReadImage(const pe::PeImage& image,
                                                   const pe::ByteSource& bytes, std::uint32_t rva,
                                                   std::uint32_t count) {
    if (count == 0 || rva + count < rva) {
        return std::nullopt;
    }
    const pe::ImageByte first = pe::LocateImageByte(image, rva);
    const pe::ImageByte last = pe::LocateImageByte(image, rva + count - 1);
    if (first.origin != pe::ImageByte::Origin::File || last.origin != pe::ImageByte::Origin::File ||
        last.fileOffset - first.fileOffset != count - 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(count);
    if (!bytes.read(first.fileOffset, out)) {
        return std::nullopt;
    }
    return out;
}

// One node of the version information: a length, a value, a key in UTF-16 and children, each
// part starting on a four-byte boundary.
struct InfoNode {
    std::string key;
    std::size_t value = 0;     // where its value starts
    std::size_t children = 0;  // where its first child starts
    std::size_t end = 0;
};

std::size_t Aligned(std::size_t at) {
    return (at + 3) & ~std::size_t{3};
}

// The UTF-16 text from `at` up to its terminating zero or `end`, as ASCII.
std::string Utf16Text(std::span<const std::uint8_t> info, std::size_t& at, std::size_t end) {
    std::string text;
    for (; at + 2 <= end; at += 2) {
        const std::uint16_t unit = U16(info, at);
        if (unit == 0) {
            at += 2;
            break;
        }
        text += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
    }
    return text;
}

std::optional<InfoNode> ReadNode(std::span<const std::uint8_t> info, std::size_t at,
                                 std::size_t end) {
    if (at + 6 > end) {
        return std::nullopt;
    }
    const std::size_t length = U16(info, at);
    const std::size_t valueLength = U16(info, at + 2);
    const bool text = U16(info, at + 4) == 1;
    if (length < 6 || at + length > end) {
        return std::nullopt;
    }
    InfoNode node;
    node.end = at + length;
    std::size_t cursor = at + 6;
    node.key = Utf16Text(info, cursor, node.end);
    node.value = Aligned(cursor);
    node.children = std::min(Aligned(node.value + valueLength * (text ? 2 : 1)), node.end);
    return node;
}

// The children of the node, in order; those that cannot be read end the list.
std::vector<InfoNode> Children(std::span<const std::uint8_t> info, const InfoNode& parent) {
    std::vector<InfoNode> children;
    for (std::size_t at = parent.children; at < parent.end;) {
        const auto child = ReadNode(info, at, parent.end);
        if (!child) {
            break;
        }
        children.push_back(*child);
        at = Aligned(child->end);
    }
    return children;
}

std::string ProductName(std::span<const std::uint8_t> info, const InfoNode& root) {
    for (const InfoNode& block : Children(info, root)) {
        if (block.key != "StringFileInfo") {
            continue;
        }
        for (const InfoNode& table : Children(info, block)) {
            for (const InfoNode& entry : Children(info, table)) {
                if (entry.key == "ProductName") {
                    std::size_t at = entry.value;
                    return Utf16Text(info, at, entry.end);
                }
            }
        }
    }
    return {};
}

// The first entry of the resource directory at `directory` (relative to the resource section)
// whose id is `id`, or simply the first entry when `id` is empty; its target's offset.
std::optional<std::uint32_t> DirectoryEntry(const pe::PeImage& image, const pe::ByteSource& bytes,
                                            std::uint32_t section, std::uint32_t directory,
                                            std::optional<std::uint32_t> id) {
    const auto header = ReadImage(image, bytes, section + directory, 16);
    if (!header) {
        return std::nullopt;
    }
    const std::uint32_t named = U16(*header, 12);
    const std::uint32_t count = named + U16(*header, 14);
    for (std::uint32_t i = id ? named : 0; i < count; ++i) {
        const auto entry = ReadImage(image, bytes, section + directory + 16 + i * 8, 8);
        if (!entry) {
            return std::nullopt;
        }
        if (!id || U32(*entry, 0) == *id) {
            return U32(*entry, 4);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string FileVersion::text() const {
    return Concat({std::to_string(major), ".", std::to_string(minor), ".", std::to_string(patch)});
}

std::optional<FileVersion> ReadFileVersion(const pe::PeImage& image, const pe::ByteSource& bytes) {
    std::uint32_t section = 0;
    for (const pe::PeSection& candidate : image.sections) {
        if (candidate.name == ".rsrc") {
            section = candidate.virtualAddress;
        }
    }
    if (section == 0) {
        return std::nullopt;
    }
    // Type, then name, then language: the first two lead to directories, the last to the data.
    std::optional<std::uint32_t> target =
        DirectoryEntry(image, bytes, section, 0, VersionResourceType);
    for (int level = 0; level < 2; ++level) {
        if (!target || !(*target & SubdirectoryFlag)) {
            return std::nullopt;
        }
        target = DirectoryEntry(image, bytes, section, *target & ~SubdirectoryFlag, std::nullopt);
    }
    if (!target || (*target & SubdirectoryFlag)) {
        return std::nullopt;
    }
    const auto data = ReadImage(image, bytes, section + *target, 8);
    if (!data || U32(*data, 4) > LargestVersionInfo) {
        return std::nullopt;
    }
    const auto info = ReadImage(image, bytes, U32(*data, 0), U32(*data, 4));
    if (!info) {
        return std::nullopt;
    }
    const auto root = ReadNode(*info, 0, info->size());
    if (!root || root->key != "VS_VERSION_INFO" || root->value + 16 > root->end ||
        U32(*info, root->value) != FixedInfoSignature) {
        return std::nullopt;
    }
    FileVersion version;
    const std::uint32_t high = U32(*info, root->value + 8);
    const std::uint32_t low = U32(*info, root->value + 12);
    version.major = static_cast<std::uint16_t>(high >> 16);
    version.minor = static_cast<std::uint16_t>(high);
    version.patch = static_cast<std::uint16_t>(low >> 16);
    version.productName = ProductName(*info, *root);
    return version;
}

}  // namespace checker
