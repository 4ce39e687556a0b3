/*
 * Applies base relocations to an i386 image. Each block starts with a page RVA and the block's
 * size, followed by 16-bit entries: the top 4 bits give the type and the low 12 bits give the
 * offset within the page. Only HighLow entries change memory, by adding the load delta to the
 * 32-bit word they point at.
 */
#include "pe/relocation.h"

namespace pe {

namespace {

constexpr std::uint16_t Absolute = 0;  // padding that keeps a block 4-byte aligned
constexpr std::uint16_t HighLow = 3;   // a 32-bit address

}  // namespace

void Relocate(const ImageFile& file, const MappedImage& image) {
    // The subtraction wraps modulo 2^32. For example, an image with preferred base 0x10000000
    // mapped at 0x00E00000 gets delta 0xF0E00000, and adding that still moves each address down by
    // 0x0F200000.
    const std::uint32_t delta =
        static_cast<std::uint32_t>(image.address() - file.headers.imageBase);
    if (delta == 0) {
        return;
    }
    const PeDataDirectory table = file.headers.directory(PeDirectory::BaseRelocations);
    if ((file.headers.characteristics & PeImage::RelocationsStripped) != 0 || table.size == 0) {
        throw ImageRefused("its preferred base is taken and it has no base relocations");
    }
    for (std::uint64_t block = table.rva; block < std::uint64_t{table.rva} + table.size;) {
        const auto page = image.read<std::uint32_t>(block, "base relocation table");
        const auto blockSize = image.read<std::uint32_t>(block + 4, "base relocation table");
        // A size under 8 would not move past the header, and a size of zero would loop forever.
        if (blockSize < 8) {
            throw ImageRefused("a base relocation block is shorter than its header");
        }
        for (std::uint64_t entry = block + 8; entry + 2 <= block + blockSize; entry += 2) {
            const auto fixup = image.read<std::uint16_t>(entry, "base relocation table");
            const std::uint16_t type = fixup >> 12;
            // For example, page 0x1000 with fixup 0x3A24 gives type 3 (HighLow) at 0x1A24.
            const std::uint32_t at = page + (fixup & 0x0FFFu);
            if (type == HighLow) {
                image.write(at, image.read<std::uint32_t>(at, "relocated address") + delta,
                            "relocated address");
            } else if (type != Absolute) {
                throw ImageRefused("base relocation type " + std::to_string(type) +
                                   " is not one of a 32-bit x86 image");
            }
        }
        block += blockSize;
    }
}

}  // namespace pe
