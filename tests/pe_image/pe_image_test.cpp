/*
 * Checks how a parsed Windows executable turns relative virtual addresses into places in the file,
 * and which data directories the parser keeps. The first test builds a `PeImage` by hand so that
 * `LocateImageByte` can be tried on each side of every boundary. The second test builds whole
 * files with `Pe32Writer` and reads them back through `ParsePeImage` over `MemoryBytes`.
 */
#include "pe_image/pe_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pe_image/memory_bytes.h"
#include "pe_image/pe32_writer.h"

namespace pe {
namespace {

using Origin = ImageByte::Origin;

TEST(PeImageTest, HeadersEndWhereTheFirstSectionBegins) {
    // The section starts right after the headers in the loaded image but elsewhere in the file,
    // so a byte taken from the wrong side of the boundary has the wrong file offset.
    PeImage image;
    image.headersSize = 0x400;
    image.imageSize = 0x2000;
    image.sections = {{".text", 0x400, 0x200, 0x1000, 0x100, PeSection::Code}};
    struct Case {
        std::uint32_t rva;
        Origin origin;
        std::uint64_t fileOffset;
        bool executable;
    };
    // RVA 0x4FF lies 0xFF into the section, so its file offset is 0x1000 + 0xFF = 0x10FF. RVA
    // 0x500 is past the 0x100 file bytes but inside the 0x200 virtual size, so it exists only at
    // run time. RVA 0x600 is past the section though below `imageSize`, so it is unmapped. Header
    // bytes keep their own offsets.
    const Case cases[] = {
        {0x000, Origin::File, 0x000, false},   {0x3FF, Origin::File, 0x3FF, false},
        {0x400, Origin::File, 0x1000, true},   {0x4FF, Origin::File, 0x10FF, true},
        {0x500, Origin::RunTimeOnly, 0, true}, {0x600, Origin::Unmapped, 0, false},
        {0x2000, Origin::Unmapped, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("RVA " + std::to_string(c.rva));
        const ImageByte found = LocateImageByte(image, c.rva);
        EXPECT_EQ(found.origin, c.origin);
        // An unmapped byte has no file offset or access to compare, so only its origin is checked.
        if (c.origin != Origin::Unmapped) {
            EXPECT_EQ(found.fileOffset, c.fileOffset);
            EXPECT_EQ(found.executable, c.executable);
        }
    }
}

// The number held is the least of the slots, the stated count and sixteen. For example, 9 slots
// with 16 stated holds 9.
TEST(PeImageTest, DataDirectoriesAreThoseTheHeaderStatesAndHoldsUpToSixteen) {
    struct Case {
        std::string name;
        bool wide;
        std::uint32_t slots, stated;
        std::size_t held;
    };
    const Case cases[] = {
        {"sixteen", false, 16, 16, 16},
        {"sixteen, PE32+", true, 16, 16, 16},
        {"more stated than a loader knows", false, 20, 20, 16},
        {"fewer stated than there is room for", false, 16, 9, 9},
        {"more stated than the optional header holds", false, 9, 16, 9},
        {"none stated", false, 16, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer writer;
        writer.wide = c.wide;
        writer.directorySlots = c.slots;
        writer.statedDirectories = c.stated;
        for (std::uint32_t i = 0; i < c.slots; ++i) {
            // Each directory gets its own RVA and size, so one read from the wrong slot shows up.
            writer.directories.push_back({0x1000 * (i + 1), 0x10 + i});
        }
        const std::vector<std::uint8_t> bytes = writer.bytes();
        const auto parsed = ParsePeImage(MemoryBytes(bytes));
        // On failure the variant holds an error string, which the message prints.
        ASSERT_TRUE(std::holds_alternative<PeImage>(parsed)) << std::get<std::string>(parsed);
        const PeImage& image = std::get<PeImage>(parsed);
        EXPECT_EQ(image.statedDirectories, c.stated);
        ASSERT_EQ(image.directories.size(), c.held);
        for (std::uint32_t i = 0; i < c.held; ++i) {
            EXPECT_EQ(image.directories[i].rva, 0x1000 * (i + 1));
            EXPECT_EQ(image.directories[i].size, 0x10 + i);
        }
        // The TLS directory is the tenth: there only when ten are held.
        EXPECT_EQ(image.directory(PeDirectory::Tls).rva, c.held >= 10 ? 0xA000u : 0u);
    }
}

}  // namespace
}  // namespace pe
