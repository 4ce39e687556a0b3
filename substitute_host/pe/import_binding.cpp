#include "pe/import_binding.h"

#include "pe/import_table.h"

namespace pe {

namespace {

// Each descriptor holds five 32-bit fields. Only the lookup table (offset 0), name (12) and
// address table (16) are read.
constexpr std::uint32_t DescriptorSize = 20;
constexpr std::uint32_t ByOrdinal = 0x80000000;

}  // namespace

void BindImports(const ImageFile& file, const MappedImage& image) {
    const PeDataDirectory table = file.headers.directory(PeDirectory::Imports);
    if (table.size == 0) {
        return;
    }
    for (std::uint64_t descriptor = table.rva;; descriptor += DescriptorSize) {
        const auto lookup = image.read<std::uint32_t>(descriptor, "import directory");
        const auto nameRva = image.read<std::uint32_t>(descriptor + 12, "import directory");
        const auto addresses = image.read<std::uint32_t>(descriptor + 16, "import directory");
        // A descriptor with neither a name nor an address table ends the directory.
        if (nameRva == 0 && addresses == 0) {
            break;
        }
        const std::string dll = image.string(nameRva, "name of an imported DLL");
        // Without a lookup table, the address table names the imports until it is bound.
        const std::uint64_t names = lookup != 0 ? lookup : addresses;
        for (std::uint64_t index = 0;; ++index) {
            const auto entry = image.read<std::uint32_t>(names + index * 4, "import lookup table");
            if (entry == 0) {
                break;
            }
            if ((entry & ByOrdinal) != 0) {
                throw ImageRefused("it imports " + dll + " ordinal " +
                                   std::to_string(entry & 0xFFFF) +
                                   "; the PE host binds imports by name only");
            }
            // A name entry is the rva of a two-byte hint followed by the name, so the name starts
            // at entry + 2.
            const std::string name = image.string(entry + 2, "name of an import");
            const auto address = ImportAddress(dll, name);
            if (!address) {
                throw ImageRefused("unknown import " + dll + "!" + name +
                                   ": the PE host has no stand-in for it");
            }
            // Each address goes into the same slot index of the address table, truncated to 32
            // bits like the image's pointers.
            image.write(addresses + index * 4,
                        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(*address)),
                        "import address table");
        }
    }
}

}  // namespace pe
