#include "pe/high_placement.h"

#include <sys/mman.h>

#include <cstdint>

#include "pe/run_stop.h"

namespace pe {

namespace {

constexpr std::uintptr_t TwoGiB = 0x80000000;
constexpr std::uintptr_t Page = 0x1000;

bool placedHigh = false;
// Where the next mapping is asked for. Linux and qemu honour an address where the range is
// free but look elsewhere, below 2 GiB as likely as not, where it is taken: asking just past
// the last mapping finds free space until the top of the address space, and then, back at
// 2 GiB, the space of mappings given back since.
std::uintptr_t next = TwoGiB;

}  // namespace

void PlaceAboveTwoGiB(bool placed) {
    placedHigh = placed;
}

bool PlacedAboveTwoGiB() {
    return placedHigh;
}

void* MapAboveTwoGiB(std::size_t size) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        void* const pages = ::mmap(reinterpret_cast<void*>(next), size, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            return nullptr;
        }
        const auto at = reinterpret_cast<std::uintptr_t>(pages);
        if (at >= TwoGiB) {
            next = at + (size + Page - 1) / Page * Page;
            return pages;
        }
        ::munmap(pages, size);
        next = TwoGiB;
    }
    StopRun("no room above 2 GiB for " + std::to_string(size) + " bytes");
}

}  // namespace pe
