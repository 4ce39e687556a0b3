#include "checker/pe_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Origin = ImageByte::Origin;

TEST(PeImageTest, HeadersEndWhereTheFirstSectionBegins) {
    // The section starts right after the headers in the loaded image but elsewhere in the file,
    // so a byte taken from the wrong side of the boundary has the wrong file offset.
    PeImage image;
    image.headersSize = 0x400;
    image.imageSize = 0x2000;
    image.sections = {{".text", 0x400, 0x200, 0x1000, 0x100, true}};
    struct Case {
        std::uint32_t rva;
        Origin origin;
        std::uint64_t fileOffset;
        bool executable;
    };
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
        if (c.origin != Origin::Unmapped) {
            EXPECT_EQ(found.fileOffset, c.fileOffset);
            EXPECT_EQ(found.executable, c.executable);
        }
    }
}

}  // namespace
