/*
 * Tests mapped_region against what the operating system itself reports through os_pages. It covers
 * exact placement, refusal where an address is taken or misaligned, release by whichever object
 * owns the mapping last, placement near an anchor and the loss of write access. Free addresses
 * come from mapping a region near this program's code and letting it go, so each test uses space
 * that was just unmapped.
 */
#include "support/mapped_region.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/memory.h"
#include "support/os_pages.h"
#include "support/scratch_memory.h"

namespace {

TEST(MappedRegionTest, MapsAtExactlyTheAddressAskedFor) {
    const std::size_t unit = mapping_unit();
    // Three free units: the region takes the second and third, and the first stays as a witness
    // against stray mappings.
    const std::uintptr_t free = unmapped_address(3 * unit);
    ASSERT_NE(free, 0u);
    // Not where the search for free space first landed.
    const std::uintptr_t asked = free + unit;

    // One byte past a unit rounds up to two units, for example 4097 bytes to 8192 with 4 KiB
    // pages.
    mapped_region region(asked, unit + 1);
    ASSERT_TRUE(region.valid());
    EXPECT_EQ(region.base(), asked);
    EXPECT_EQ(region.bytes(), reinterpret_cast<std::uint8_t*>(asked));
    EXPECT_EQ(region.size(), 2 * unit);
    region.bytes()[0] = 1;
    region.bytes()[region.size() - 1] = 2;
    EXPECT_EQ(region.bytes()[0] + region.bytes()[region.size() - 1], 3);
    // The unit below the region is still unmapped, so the mapping did not spread downwards.
    EXPECT_EQ(access_at(free), "unmapped");
}

TEST(MappedRegionTest, IsNotValidWhereTheAddressCannotBeHad) {
    const std::size_t unit = mapping_unit();
    const std::uintptr_t free = unmapped_address(2 * unit);
    ASSERT_NE(free, 0u);
    // Holds the second of two free units, with a marker byte that every refused request must leave
    // untouched.
    mapped_region taken(free + unit, unit);
    ASSERT_TRUE(taken.valid());
    taken.bytes()[0] = 0x5A;

    struct refused {
        const char* label;
        std::uintptr_t address;
        std::size_t size;
    };
    // The partly taken case spans the free first unit and the held second, so only part of it
    // overlaps the mapping that is already there.
    const refused cases[] = {
        {"taken", free + unit, 1},
        {"partly taken", free, 2 * unit},
        {"not aligned", free + 1, 1},
    };
    for (const auto& [label, address, size] : cases) {
        SCOPED_TRACE(label);
        const mapped_region region(address, size);
        EXPECT_FALSE(region.valid());
        EXPECT_EQ(taken.bytes()[0], 0x5A);
        // A refused request must not keep the free unit either.
        EXPECT_EQ(access_at(free), "unmapped");
    }
}

TEST(MappedRegionTest, MemoryGoesWithTheLastOwner) {
    mapped_region first = somewhere(1);
    ASSERT_TRUE(first.valid());
    const std::uintptr_t address = first.base();
    {
        // Moving empties the source, so its destructor later frees nothing.
        mapped_region second = std::move(first);
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.base(), address);

        mapped_region third = somewhere(1);
        ASSERT_TRUE(third.valid());
        const std::uintptr_t replaced = third.base();
        // Move assignment unmaps what third held before it takes over second's mapping.
        third = std::move(second);
        EXPECT_EQ(access_at(replaced), "unmapped");
        EXPECT_EQ(third.base(), address);
        EXPECT_TRUE(platform::is_readable(address, 1));
    }
    // Only the last owner unmaps, because the moves emptied the others.
    EXPECT_EQ(access_at(address), "unmapped");
}

TEST(MappedRegionTest, NearLiesWithinReachOfTheAnchor) {
    struct near_case {
        const char* label;
        std::size_t size;
        std::uintptr_t reach;
    };
    // The 8 MiB case needs every byte of the block within reach, not just its base.
    const near_case cases[] = {
        {"a page within a 32-bit displacement", 1, 0x7FFF0000},
        {"a page within 16 MiB", 1, std::uintptr_t{16} << 20},
        {"8 MiB within 32 MiB", std::size_t{8} << 20, std::uintptr_t{32} << 20},
    };
    const std::uintptr_t anchor = code_of_this_test();
    const auto distance = [anchor](std::uintptr_t address) {
        return address < anchor ? anchor - address : address - anchor;
    };
    for (const auto& [label, size, reach] : cases) {
        SCOPED_TRACE(label);
        const mapped_region region = mapped_region::near(anchor, size, reach);
        ASSERT_TRUE(region.valid());
        EXPECT_GE(region.size(), size);
        EXPECT_LE(distance(region.base()), reach);
        // The last byte is checked too, since size() is rounded up past the size asked for.
        EXPECT_LE(distance(region.base() + region.size() - 1), reach);
        EXPECT_TRUE(platform::is_readable(region.base(), region.size()));
    }
}

TEST(MappedRegionTest, NearIsNotValidWhenNothingFitsInReach) {
    // No unit-aligned block has all its bytes within 0 or 100 bytes of the anchor, so near gives
    // up.
    EXPECT_FALSE(mapped_region::near(code_of_this_test(), 1, 0).valid());
    EXPECT_FALSE(mapped_region::near(code_of_this_test(), 1, 100).valid());
}

TEST(MappedRegionTest, MakeReadExecuteTakesAwayWriteAccessFromEveryPage) {
    mapped_region region = somewhere(2 * page_size());
    ASSERT_TRUE(region.valid());
    // The code is written while the region is still writable, and running it afterwards shows that
    // execute access remains.
    write_returning(region.base(), 42);
    ASSERT_TRUE(region.make_read_execute());
    EXPECT_EQ(access_at(region.base()), "r-x");
    // The last byte lies in the second page, so both pages must have lost write access.
    EXPECT_EQ(access_at(region.base() + region.size() - 1), "r-x");
    EXPECT_EQ(run(region.base()), 42);
}

}  // namespace
