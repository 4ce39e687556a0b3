#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

// <windows.h> defines `near` as nothing, a leftover of 16-bit pointers, which would erase the
// name of mapped_region::near wherever the two headers meet. Include <windows.h> first.
#if defined(_WIN32) && defined(near)
#undef near
#endif

// Memory mapped at an address of the test's choosing, readable, writable and executable,
// released when the object goes.
class mapped_region {
public:
    // Maps `size` bytes (rounded up to whole pages on Linux, to the 64 KiB allocation
    // granularity on Windows) at exactly `address`. valid() is false when that address cannot
    // be had: taken, not aligned to that granularity, or outside what the process may map.
    mapped_region(std::uintptr_t address, std::size_t size);

    // Maps `size` bytes somewhere such that every byte lies within `reach` bytes (either
    // direction) of `anchor`, trying addresses ever farther from it on both sides a bounded
    // number of times; valid() is false if none of them could be had.
    static mapped_region near(std::uintptr_t anchor, std::size_t size, std::uintptr_t reach);

    ~mapped_region();
    mapped_region(mapped_region&& other) noexcept;
    mapped_region& operator=(mapped_region&& other) noexcept;
    mapped_region(const mapped_region&) = delete;
    mapped_region& operator=(const mapped_region&) = delete;

    bool valid() const { return length != 0; }
    std::uintptr_t base() const { return start; }
    std::size_t size() const { return length; }
    std::uint8_t* bytes() const { return reinterpret_cast<std::uint8_t*>(start); }

    // Drops write access (read and execute only), so that writes need a lifted protection.
    bool make_read_execute();
    // Gives write access back (read, write and execute).
    bool make_writable();

private:
    mapped_region() = default;

    // The unit addresses and sizes are rounded to.
    static std::size_t granularity();
    void release();

    std::uintptr_t start = 0;
    std::size_t length = 0;
};

// The rest does not depend on the operating system.

inline mapped_region::~mapped_region() {
    release();
}

inline mapped_region::mapped_region(mapped_region&& other) noexcept
    : start(std::exchange(other.start, 0)), length(std::exchange(other.length, 0)) {}

inline mapped_region& mapped_region::operator=(mapped_region&& other) noexcept {
    if (this != &other) {
        release();
        start = std::exchange(other.start, 0);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

inline mapped_region mapped_region::near(std::uintptr_t anchor, std::size_t size,
                                         std::uintptr_t reach) {
    const std::uintptr_t unit = granularity();
    const std::uintptr_t top = std::numeric_limits<std::uintptr_t>::max();
    if (size == 0 || size > top - unit) {
        return {};
    }
    const std::uintptr_t step = (size + unit - 1) / unit * unit;
    const std::uintptr_t centre = anchor / unit * unit;
    const auto distance = [anchor](std::uintptr_t address) {
        return address < anchor ? anchor - address : address - anchor;
    };
    // Whole blocks count, since the region's size() is rounded up to them.
    const auto attempt = [&](std::uintptr_t base) {
        const bool fits = base <= top - (step - 1) && distance(base) <= reach &&
                          distance(base + (step - 1)) <= reach;
        return fits ? mapped_region(base, size) : mapped_region();
    };
    // Downwards from the anchor's own block and upwards from the next one, each side ending
    // where a region's first byte would be out of reach or past the end of the address space.
    constexpr std::uintptr_t tries_each_way = 4096;
    bool below = true;
    bool above = true;
    for (std::uintptr_t tried = 0; tried < tries_each_way && (below || above); ++tried) {
        below = below && tried <= centre / step && anchor - (centre - tried * step) <= reach;
        if (below) {
            if (mapped_region region = attempt(centre - tried * step); region.valid()) {
                return region;
            }
        }
        above = above && tried + 1 <= (top - centre) / step &&
                centre + (tried + 1) * step - anchor <= reach;
        if (above) {
            if (mapped_region region = attempt(centre + (tried + 1) * step); region.valid()) {
                return region;
            }
        }
    }
    return {};
}
