/*
 * Tells whether an ELF image read from memory carries a note named "Velmorant".
 * CarriesVelmorantNote reads the header and up to 64 program headers. It takes the page-aligned
 * address of the first loadable segment as the image's start, and passes each note segment's
 * distance from it to HoldsVelmorantNote, which walks the notes. Every field is read little-endian
 * through Field, in the 32-bit or 64-bit layout that the header's class byte selects.
 */
#if !defined(_WIN32)

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "checker/velmorant_note.h"

namespace checker {

namespace {

std::uint64_t Field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    // Reads `size` bytes at `at` as little-endian, so the bytes 01 02 give 0x0201.
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

// The note among the notes of `length` bytes at `offset`.
bool HoldsVelmorantNote(const pe::ByteSource& bytes, std::uint64_t offset, std::uint64_t length) {
    // sizeof name is 10 because it counts the terminating null, as a note's name size does.
    constexpr char name[] = "Velmorant";
    // The walk is capped at 0x10000 bytes and needs room for a 12-byte header, so a large size in
    // the program header cannot keep it reading.
    for (std::uint64_t end = offset + std::min<std::uint64_t>(length, 0x10000);
         offset + 12 < end;) {
        std::array<std::uint8_t, 12 + sizeof name> note{};
        if (!bytes.read(offset, std::span(note).first(12))) {
            return false;
        }
        const std::uint64_t nameSize = Field(note, 0, 4), descriptionSize = Field(note, 4, 4);
        // The name is read only after the header shows a size of 10 and a type of 1.
        if (nameSize == sizeof name && Field(note, 8, 4) == 1 && bytes.read(offset, note) &&
            std::memcmp(note.data() + 12, name, sizeof name) == 0) {
            return true;
        }
        // Name and description are each padded to 4 bytes, so a 10-byte name and a 20-byte
        // description advance the walk 12 + 12 + 20 = 44 bytes.
        offset +=
            12 + ((nameSize + 3) & ~std::uint64_t{3}) + ((descriptionSize + 3) & ~std::uint64_t{3});
    }
    return false;
}

}  // namespace

bool CarriesVelmorantNote(const pe::ByteSource& bytes) {
    std::array<std::uint8_t, 64> header{};
    if (!bytes.read(0, header) || std::memcmp(header.data(),
                                              "\x7F"
                                              "ELF",
                                              4) != 0) {
        return false;
    }
    // Class byte 2 selects the 64-bit layout, and any other value the 32-bit one.
    const bool wide = header[4] == 2;
    const std::uint64_t table = Field(header, wide ? 32 : 28, wide ? 8 : 4);
    const std::uint64_t entrySize = Field(header, wide ? 54 : 42, 2);
    // At most 64 entries are read, the size of the segments array.
    const std::uint64_t entries = std::min<std::uint64_t>(Field(header, wide ? 56 : 44, 2), 64);
    // The module begins where its first loaded segment does, so each segment lies at its
    // address less that one's.
    std::optional<std::uint64_t> first;
    struct Segment {
        std::uint64_t type, address, size;
    };
    std::array<Segment, 64> segments{};
    for (std::uint64_t i = 0; i < entries; ++i) {
        std::array<std::uint8_t, 56> entry{};
        // An entry size smaller than the layout's entry cannot hold the fields, so the image is
        // not taken for the library.
        if (entrySize < (wide ? 56u : 32u) ||
            !bytes.read(table + i * entrySize, std::span(entry).first(wide ? 56 : 32))) {
            return false;
        }
        segments[i] = {Field(entry, 0, 4), Field(entry, wide ? 16 : 8, wide ? 8 : 4),
                       Field(entry, wide ? 40 : 20, wide ? 8 : 4)};
        if (segments[i].type == 1 && !first) {
            // Type 1 is a loadable segment, and masking rounds its address down to a 4 KiB page.
            first = segments[i].address & ~std::uint64_t{0xFFF};
        }
    }
    // Without a loadable segment there is no start address, so the answer is false. Type 4 is a
    // note segment.
    for (std::uint64_t i = 0; first && i < entries; ++i) {
        if (segments[i].type == 4 &&
            HoldsVelmorantNote(bytes, segments[i].address - *first, segments[i].size)) {
            return true;
        }
    }
    return false;
}

}  // namespace checker

#endif
