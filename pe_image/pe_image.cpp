/*
 * Reads a Windows executable's headers from a ByteSource and maps addresses of the loaded image
 * back to the file. ParsePeImage reads the MS-DOS header, the PE signature and file header, the
 * optional header with its data directories, and then the section table, in that order. Each piece
 * comes through a fixed-size Header that reads all its bytes in one request. The first piece that
 * is short or wrong ends the parse with a sentence instead of an image. LocateImageByte then uses
 * the parsed headers and sections to say where an image byte comes from.
 */
#include "pe_image/pe_image.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "pe_image/hex_text.h"

namespace pe {

namespace {

// The Windows loader refuses images with more sections than this.
constexpr std::uint32_t MostSections = 96;
// A section table entry is 40 bytes; a data directory entry is a four-byte rva followed by a
// four-byte size.
constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t DirectorySize = 8;

template <std::size_t N>
class Header {
public:
    // On a short source `bytes` stays all zero and valid() is false, so callers check valid()
    // before they read any field.
    explicit Header(const ByteSource& source, std::uint64_t offset)
        : present(source.read(offset, bytes)) {}
    bool valid() const { return present; }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    // Fields are little-endian: bytes 01 02 03 04 read as 0x04030201.
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
    std::uint64_t u64(std::size_t at) const {
        return static_cast<std::uint64_t>(u32(at)) | static_cast<std::uint64_t>(u32(at + 4)) << 32;
    }
    const std::array<std::uint8_t, N>& raw() const { return bytes; }

private:
    std::array<std::uint8_t, N> bytes{};
    bool present;
};

std::string SectionName(const std::array<std::uint8_t, SectionHeaderSize>& header) {
    std::string name;
    // Stops at the first zero byte or after eight bytes, because a full eight-byte name has no
    // terminator.
    for (std::size_t i = 0; i < 8 && header[i] != 0; ++i) {
        const char c = static_cast<char>(header[i]);
        name += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return name;
}

constexpr const char* OptionalHeaderCut =
    "the file is truncated: it ends inside its optional header";

struct Directories {
    std::uint32_t stated = 0;
    std::vector<PeDataDirectory> held;
};

// The data directories of the optional header at `optional`: as many as it says it has, of
// those a loader knows, that lie inside it. None when the file ends first.
std::optional<Directories> ReadDirectories(const ByteSource& bytes, std::uint64_t optional,
                                           std::uint32_t optionalSize, bool wide) {
    Directories directories;
    // The directory count sits at 108 in a wide header and at 92 otherwise. A header too short to
    // hold the count simply has no directories, which is not an error.
    const std::uint32_t countAt = wide ? 108 : 92;
    if (optionalSize < countAt + 4) {
        return directories;
    }
    const Header<4> count(bytes, optional + countAt);
    if (!count.valid()) {
        return std::nullopt;
    }
    directories.stated = count.u32(0);
    const std::uint32_t first = countAt + 4;
    // Stops at KnownDirectories or before the first entry that would end past optionalSize. For a
    // wide header of 240 bytes, entries start at 112, so (240 - 112) / 8 = 16 of them fit.
    for (std::uint32_t i = 0; i < std::min(directories.stated, PeImage::KnownDirectories) &&
                              first + (i + 1) * DirectorySize <= optionalSize;
         ++i) {
        const Header<DirectorySize> entry(bytes, optional + first + i * DirectorySize);
        if (!entry.valid()) {
            return std::nullopt;
        }
        directories.held.push_back({entry.u32(0), entry.u32(4)});
    }
    return directories;
}

}  // namespace

PeDataDirectory PeImage::directory(PeDirectory index) const {
    const auto at = static_cast<std::size_t>(index);
    // Directories that were not held, whether cut by the count or by the header size, read as zero
    // rva and zero size.
    return at < directories.size() ? directories[at] : PeDataDirectory{};
}

std::variant<PeImage, std::string> ParsePeImage(const ByteSource& bytes) {
    const Header<2> magic(bytes, 0);
    if (!magic.valid() || magic.u16(0) != 0x5A4D) {
        return magic.valid() ? "not a Windows executable (no MZ header)"
                             : "the file is too short to be a Windows executable";
    }
    const Header<0x40> dos(bytes, 0);
    if (!dos.valid()) {
        return "the file is truncated: it ends inside its MS-DOS header";
    }
    // The value at 0x3C is where the PE signature lies. If it points at or past the file's end,
    // the file is an MS-DOS program rather than a truncated one.
    const std::uint64_t pe = dos.u32(0x3C);
    const Header<24> file(bytes, pe);
    if (!file.valid()) {
        return pe >= bytes.size() ? "not a Windows executable (an MS-DOS program)"
                                  : "the file is truncated: it ends inside its PE header";
    }
    if (file.u32(0) != 0x00004550) {
        return "not a Windows executable (an MS-DOS program)";
    }
    PeImage image;
    image.machine = file.u16(4);
    const std::uint32_t sectionCount = file.u16(6);
    image.optionalHeaderSize = file.u16(20);
    image.characteristics = file.u16(22);
    // A count of zero, or a count above MostSections, is refused before any section is read.
    if (sectionCount == 0 || sectionCount > MostSections) {
        std::string reason = "a damaged Windows executable: ";
        reason += std::to_string(sectionCount);
        reason += " sections";
        return reason;
    }

    const std::uint64_t optional = pe + 24;
    const Header<64> header(bytes, optional);
    // These 64 bytes cover every field read below; the last of them is headersSize at 60.
    if (image.optionalHeaderSize < 64 || !header.valid()) {
        return image.optionalHeaderSize < 64
                   ? "a damaged Windows executable: its optional header is too short"
                   : OptionalHeaderCut;
    }
    const std::uint16_t kind = header.u16(0);
    if (kind != 0x10B && kind != 0x20B) {
        return "a damaged Windows executable: unknown optional header kind";
    }
    image.wide = kind == 0x20B;
    image.entryPoint = header.u32(16);
    // A wide header keeps an eight-byte image base at 24; the other kind keeps a four-byte one at
    // 28.
    image.imageBase = image.wide ? header.u64(24) : header.u32(28);
    image.sectionAlignment = header.u32(32);
    image.imageSize = header.u32(56);
    image.headersSize = header.u32(60);
    std::optional<Directories> directories =
        ReadDirectories(bytes, optional, image.optionalHeaderSize, image.wide);
    if (!directories) {
        return OptionalHeaderCut;
    }
    image.statedDirectories = directories->stated;
    image.directories = std::move(directories->held);

    // The section table starts at the optional header's stated size from its start, not right
    // after the 64 bytes read here.
    const std::uint64_t table = optional + image.optionalHeaderSize;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const Header<SectionHeaderSize> entry(bytes, table + std::uint64_t{i} * SectionHeaderSize);
        if (!entry.valid()) {
            return "the file is truncated: it ends inside its section table";
        }
        PeSection section;
        section.name = SectionName(entry.raw());
        section.virtualSize = entry.u32(8);
        section.virtualAddress = entry.u32(12);
        section.rawSize = entry.u32(16);
        section.rawOffset = entry.u32(20);
        section.characteristics = entry.u32(36);
        // The sum is taken in 64 bits, so a large offset plus a large size cannot wrap. A section
        // with no file data is not checked.
        if (section.rawSize != 0 &&
            std::uint64_t{section.rawOffset} + section.rawSize > bytes.size()) {
            // Appended to one string: a chain of `+` makes and frees a string at each step.
            std::string reason = "the file is truncated: section ";
            reason += section.name;
            reason += " ends past the file's end (";
            reason += HexText(section.rawOffset);
            reason += " + ";
            reason += HexText(section.rawSize);
            reason += " > ";
            reason += HexText(bytes.size());
            reason += ")";
            return reason;
        }
        image.sections.push_back(section);
    }
    return image;
}

ImageByte LocateImageByte(const PeImage& image, std::uint32_t rva) {
    // Bytes below headersSize are the headers themselves: they sit at the same offset in the file
    // and are never executable.
    if (rva < image.headersSize) {
        return {ImageByte::Origin::File, rva, false};
    }
    if (rva >= image.imageSize) {
        return {};
    }
    for (const PeSection& section : image.sections) {
        // A zero virtual size falls back to the raw size. Take a section at 0x1000 with virtual
        // size 0x3000 and raw size 0x2000 at file offset 0x400: rva 0x2800 maps to file offset
        // 0x1C00, and rva 0x3800 is RunTimeOnly.
        const std::uint32_t span = section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        if (rva < section.virtualAddress || rva - section.virtualAddress >= span) {
            continue;
        }
        const std::uint32_t within = rva - section.virtualAddress;
        if (within < section.rawSize) {
            return {ImageByte::Origin::File, std::uint64_t{section.rawOffset} + within,
                    section.executable()};
        }
        return {ImageByte::Origin::RunTimeOnly, 0, section.executable()};
    }
    // An rva below imageSize that no section covers is Unmapped.
    return {};
}

}  // namespace pe
