#include "pe/image_mapping.h"

#include <sys/mman.h>

#include "pe/high_placement.h"
#include "pe/stand_in_memory.h"
#include "pe/stand_ins.h"

namespace pe {

namespace {

constexpr std::size_t Page = 0x1000;

// Rounds up to a whole page; for example, 0x1801 becomes 0x2000.
std::size_t WholePages(std::uint64_t size) {
    return static_cast<std::size_t>((size + Page - 1) / Page * Page);
}

// Write implies read in the result. No flags at all give no access.
win::DWORD SectionProtection(std::uint32_t characteristics) {
    const bool executes = (characteristics & PeSection::Executes) != 0;
    const bool reads = (characteristics & PeSection::Reads) != 0;
    const bool writes = (characteristics & PeSection::Writes) != 0;
    if (executes) {
        return writes  ? win::PAGE_EXECUTE_READWRITE
               : reads ? win::PAGE_EXECUTE_READ
                       : win::PAGE_EXECUTE;
    }
    return writes ? win::PAGE_READWRITE : reads ? win::PAGE_READONLY : win::PAGE_NOACCESS;
}

void Protect(const MappedImage& image, std::uint32_t rva, std::size_t size, win::DWORD protection) {
    win::DWORD old = 0;
    if (standin::VirtualProtect(image.base + rva, size, protection, &old) == win::FALSE) {
        throw ImageRefused("cannot protect the image's pages at offset " + std::to_string(rva));
    }
}

}  // namespace

std::uint8_t* MappedImage::at(std::uint64_t rva, std::uint64_t count, const char* what) const {
    // Written as two tests so that rva + count cannot overflow. With size 0x2000, rva 0x1FFE and
    // count 4, it refuses because 4 > 2.
    if (rva > size || count > size - rva) {
        throw ImageRefused(std::string("the ") + what + " lies outside the image");
    }
    return base + rva;
}

std::string MappedImage::string(std::uint64_t rva, const char* what) const {
    const std::uint8_t* const start = at(rva, 1, what);
    // The search stops at the image's end, so an unterminated string is refused instead of read
    // past the mapping.
    const void* const end = std::memchr(start, 0, size - rva);
    if (end == nullptr) {
        throw ImageRefused(std::string("the ") + what + " runs past the end of the image");
    }
    return std::string(reinterpret_cast<const char*>(start),
                       static_cast<const std::uint8_t*>(end) - start);
}

std::uint32_t MappedImage::rvaOf(std::uint32_t va, const char* what) const {
    // A va below the base wraps to a huge rva, which `at` then refuses.
    const std::uint32_t rva = va - static_cast<std::uint32_t>(address());
    at(rva, 1, what);
    return rva;
}

MappedImage MapImage(const ImageFile& file) {
    const std::size_t size = WholePages(file.headers.imageSize);
    // The preferred base as a hint: the kernel (and qemu) honours it when the range is free and
    // maps elsewhere when it is not, which relocation then mends.
    void* const wanted =
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(file.headers.imageBase));
    void* const pages = pe::PlacedAboveTwoGiB() ? pe::MapAboveTwoGiB(size)
                                                : ::mmap(wanted, size, PROT_READ | PROT_WRITE,
                                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED and MapAboveTwoGiB with null, so both are tested.
    if (pages == MAP_FAILED || pages == nullptr) {
        throw ImageRefused("cannot map " + std::to_string(size) + " bytes for the image");
    }
    MappedImage image{static_cast<std::uint8_t*>(pages), size};
    std::memcpy(image.base, file.bytes.data(), file.headers.headersSize);
    for (const PeSection& section : file.headers.sections) {
        // No more than the virtual size is copied, and the rest stays zero from the fresh pages.
        // For example, raw 0x400 with virtual 0x234 copies 0x234.
        const std::uint32_t copied = section.virtualSize != 0
                                         ? std::min(section.rawSize, section.virtualSize)
                                         : section.rawSize;
        if (copied != 0) {
            std::memcpy(image.base + section.virtualAddress, file.bytes.data() + section.rawOffset,
                        copied);
        }
    }
    standin::NoteImage(image.address(), image.size);
    return image;
}

void ProtectImage(const ImageFile& file, const MappedImage& image) {
    // The headers become read-only first. Each section then sets its own pages, rounded up to
    // whole pages.
    Protect(image, 0, WholePages(file.headers.headersSize), win::PAGE_READONLY);
    for (const PeSection& section : file.headers.sections) {
        const std::uint32_t extent =
            section.virtualSize != 0 ? section.virtualSize : section.rawSize;
        if (extent != 0) {
            Protect(image, section.virtualAddress, WholePages(extent),
                    SectionProtection(section.characteristics));
        }
    }
}

void UnmapImage(const MappedImage& image) {
    standin::ForgetImage(image.address(), image.size);
    ::munmap(image.base, image.size);
}

}  // namespace pe
