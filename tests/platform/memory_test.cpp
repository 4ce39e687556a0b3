#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/memory.h"
#include "support/counted_allocation.h"
#include "support/mapped_region.h"
#include "support/os_pages.h"
#include "support/scratch_memory.h"

namespace {

using platform::protection;

// Pages between two inaccessible ones. The fences show whether a change spills out of the
// pages it was meant for, and keep a neighbouring mapping from being listed with ours.
class fenced_pages {
public:
    explicit fenced_pages(std::size_t count)
        : region(somewhere((count + 2) * page_size())),
          count(count),
          fenced(region.valid() && set_access(fence_before(), page_size(), "---") &&
                 set_access(fence_after(), page_size(), "---")) {}

    bool valid() const { return fenced; }
    std::uintptr_t page(std::size_t index) const {
        return region.base() + (index + 1) * page_size();
    }
    std::uintptr_t fence_before() const { return region.base(); }
    std::uintptr_t fence_after() const { return page(count); }
    bool fences_intact() const {
        return access_at(fence_before()) == "---" && access_at(fence_after()) == "---";
    }

private:
    mapped_region region;
    std::size_t count;
    bool fenced;
};

// A mapped unit with a unit of unmapped address space on each side; `hole` names the one right
// after it or right before it. Unmapped on both sides, the unit is listed as a mapping of its
// own: qemu-i386 lists a guest mapping that shares a host mapping with its neighbour under the
// neighbour's flags.
struct beside_a_hole {
    mapped_region region;
    std::uintptr_t hole;
};

beside_a_hole mapping_beside_a_hole(bool hole_after) {
    const std::size_t unit = mapping_unit();
    const std::uintptr_t before = unmapped_address(3 * unit);
    return {mapped_region(before + unit, unit), hole_after ? before + 2 * unit : before};
}

TEST(LiftProtectionTest, ReadExecutePageTakesWritesWhileLiftedAndIsReadExecuteAgainAfter) {
    fenced_pages pages(1);
    ASSERT_TRUE(pages.valid());
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "r-x"));
    const std::uintptr_t target = pages.page(0) + 100;

    const std::optional<protection> previous = platform::lift_protection(target, 8);
    ASSERT_TRUE(previous);
    EXPECT_EQ(access_at(pages.page(0)), "rwx");
    std::memset(reinterpret_cast<void*>(target), 0xCC, 8);
    platform::restore_protection(target, 8, *previous);

    EXPECT_EQ(access_at(pages.page(0)), "r-x");
    EXPECT_TRUE(platform::is_readable(pages.page(0), page_size()));
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(target)[7], 0xCC);
    EXPECT_TRUE(pages.fences_intact());
}

TEST(LiftProtectionTest, CodePatchedWhileLiftedRunsOnceProtectionIsRestored) {
    fenced_pages pages(1);
    ASSERT_TRUE(pages.valid());
    write_returning(pages.page(0), 0x11111111);
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "r-x"));
    ASSERT_EQ(run(pages.page(0)), 0x11111111);

    const std::int32_t patched = 0x22446688;
    const std::optional<protection> previous =
        platform::lift_protection(pages.page(0) + 1, sizeof patched);
    ASSERT_TRUE(previous);
    std::memcpy(reinterpret_cast<void*>(pages.page(0) + 1), &patched, sizeof patched);
    platform::restore_protection(pages.page(0) + 1, sizeof patched, *previous);

    EXPECT_EQ(access_at(pages.page(0)), "r-x");
    EXPECT_EQ(run(pages.page(0)), patched);
}

TEST(LiftProtectionTest, EveryPageOfARangeGetsItsOwnProtectionBack) {
    struct two_pages {
        const char* label;
        std::string_view first;
        std::string_view second;
    };
    const two_pages cases[] = {
        {"read-only then read-execute", "r--", "r-x"},
        {"read-execute then read-only", "r-x", "r--"},
        {"read-write then read-execute", "rw-", "r-x"},
        {"inaccessible then read-execute", "---", "r-x"},
        {"everything then read-only", "rwx", "r--"},
        {"everything on both", "rwx", "rwx"},
    };
    for (const auto& [label, first, second] : cases) {
        SCOPED_TRACE(label);
        fenced_pages pages(2);
        ASSERT_TRUE(pages.valid());
        write_returning(pages.page(0) + 16, 1);
        write_returning(pages.page(1) + 16, 2);
        ASSERT_TRUE(set_access(pages.page(0), page_size(), first));
        ASSERT_TRUE(set_access(pages.page(1), page_size(), second));
        const std::string before[] = {access_at(pages.page(0)), access_at(pages.page(1))};

        // Two bytes at the end of the first page and two at the start of the second.
        const std::uintptr_t start = pages.page(1) - 2;
        const std::optional<protection> previous = platform::lift_protection(start, 4);
        ASSERT_TRUE(previous);
        std::memset(reinterpret_cast<void*>(start), 0x90, 4);
        platform::restore_protection(start, 4, *previous);

#if defined(_WIN32)
        // Windows reports the first page's protection only and puts it back on the whole range.
        const std::string expected[] = {before[0], before[0]};
        const std::string_view intended[] = {first, first};
#else
        const auto& expected = before;
        const std::string_view intended[] = {first, second};
#endif
        EXPECT_EQ(access_at(pages.page(0)), expected[0]);
        EXPECT_EQ(access_at(pages.page(1)), expected[1]);
        EXPECT_TRUE(pages.fences_intact());
        // The list of mappings does not show execute permission on every page under qemu-i386;
        // running the code shows it anywhere.
        for (std::size_t index = 0; index < 2; ++index) {
            if (intended[index][2] == 'x') {
                EXPECT_EQ(run(pages.page(index) + 16), static_cast<int>(index + 1));
            }
        }
    }
}

TEST(LiftProtectionTest, RangesLiftedAtOnceAreRestoredEachToItsOwnProtection) {
    fenced_pages pages(3);
    ASSERT_TRUE(pages.valid());
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "r-x"));
    ASSERT_TRUE(set_access(pages.page(1), page_size(), "---"));
    ASSERT_TRUE(set_access(pages.page(2), page_size(), "r--"));

    const std::optional<protection> code_previous = platform::lift_protection(pages.page(0), 8);
    ASSERT_TRUE(code_previous);
    const std::optional<protection> data_previous = platform::lift_protection(pages.page(2), 8);
    ASSERT_TRUE(data_previous);

    platform::restore_protection(pages.page(0), 8, *code_previous);
    EXPECT_EQ(access_at(pages.page(0)), "r-x");
    EXPECT_EQ(access_at(pages.page(2)), "rwx");
    *reinterpret_cast<std::uint8_t*>(pages.page(2)) = 0x5A;

    platform::restore_protection(pages.page(2), 8, *data_previous);
    EXPECT_EQ(access_at(pages.page(2)), "r--");
    EXPECT_EQ(access_at(pages.page(1)), "---");
}

// A lift of memory that allows everything already changes nothing, so there is nothing to put
// back: putting it back leaves alone a lift of other pages that is still open.
TEST(LiftProtectionTest, ALiftOfMemoryThatAllowsEverythingLeavesOtherLiftsOpen) {
    fenced_pages pages(3);
    ASSERT_TRUE(pages.valid());
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "r-x"));
    ASSERT_TRUE(set_access(pages.page(1), page_size(), "---"));
    ASSERT_TRUE(set_access(pages.page(2), page_size(), "rwx"));

    const std::optional<protection> code_previous = platform::lift_protection(pages.page(0), 8);
    ASSERT_TRUE(code_previous);
    const std::optional<protection> open_previous = platform::lift_protection(pages.page(2), 8);
    ASSERT_TRUE(open_previous);
    *reinterpret_cast<std::uint8_t*>(pages.page(2)) = 0x5A;
    platform::restore_protection(pages.page(2), 8, *open_previous);
    EXPECT_EQ(access_at(pages.page(2)), "rwx");
    EXPECT_EQ(access_at(pages.page(0)), "rwx") << "the other lift was put back";

    platform::restore_protection(pages.page(0), 8, *code_previous);
    EXPECT_EQ(access_at(pages.page(0)), "r-x");
    EXPECT_EQ(access_at(pages.page(1)), "---");
    EXPECT_TRUE(pages.fences_intact());
}

TEST(LiftProtectionTest, FailsAndChangesNothingWhereItCannotLiftEveryByte) {
    struct lift_case {
        const char* label;
        bool hole_after;
        // From the boundary between the mapping and the hole.
        std::ptrdiff_t offset;
        std::size_t length;
    };
    const lift_case cases[] = {
        {"from a mapping into unmapped memory", true, -4, 8},
        {"from unmapped memory into a mapping", false, -4, 8},
        {"wholly unmapped", true, 16, 16},
        {"no bytes at all", true, -16, 0},
    };
    for (const auto& [label, hole_after, offset, length] : cases) {
        SCOPED_TRACE(label);
        auto [region, hole] = mapping_beside_a_hole(hole_after);
        ASSERT_TRUE(region.valid());
        ASSERT_TRUE(region.make_read_execute());
        const std::uintptr_t boundary = hole_after ? hole : region.base();

        EXPECT_FALSE(
            platform::lift_protection(boundary + static_cast<std::uintptr_t>(offset), length));
        EXPECT_EQ(access_at(region.base()), "r-x");
        EXPECT_EQ(access_at(region.base() + region.size() - 1), "r-x");
        EXPECT_EQ(access_at(hole), "unmapped");
    }
}

// A range ending exactly where the mapping ends lifts that mapping's pages only: the
// unmapped space after it is no part of the range.
TEST(LiftProtectionTest, ARangeEndingAtAMappingsEndLiftsBeforeUnmappedSpace) {
    struct end_case {
        const char* label;
        std::size_t back;  // bytes from the range's start to the hole
    };
    const end_case cases[] = {{"the last 4 bytes", 4}, {"the last byte", 1}, {"the whole unit", 0}};
    for (const auto& [label, back] : cases) {
        SCOPED_TRACE(label);
        auto [region, hole] = mapping_beside_a_hole(true);
        ASSERT_TRUE(region.valid());
        ASSERT_TRUE(region.make_read_execute());
        const std::size_t length = back != 0 ? back : region.size();
        const std::uintptr_t start = hole - length;

        const std::optional<protection> previous = platform::lift_protection(start, length);
        ASSERT_TRUE(previous);
        EXPECT_EQ(access_at(hole - 1), "rwx");
        platform::restore_protection(start, length, *previous);
        EXPECT_EQ(access_at(hole - 1), "r-x");
        EXPECT_EQ(access_at(hole), "unmapped");
    }
}

#if !defined(_WIN32)

// A lift's key puts back that lift's range only, and only once: a key handed back with another
// range, or a second time, changes nothing (the pages may have been given other protections
// since), and a restored lift leaves nothing behind to be restored again.
TEST(LiftProtectionTest, AKeyRestoresItsOwnRangeOnceAndNothingElse) {
    fenced_pages pages(2);
    ASSERT_TRUE(pages.valid());
    ASSERT_TRUE(set_access(pages.page(0), 2 * page_size(), "r--"));
    const std::uintptr_t start = pages.page(0) + 16;
    const std::optional<protection> key = platform::lift_protection(start, 8);
    ASSERT_TRUE(key);

    struct wrong_range {
        const char* label;
        std::uintptr_t start;
        std::size_t length;
    };
    const wrong_range others[] = {
        {"another start", start + 1, 8},
        {"another length", start, 9},
        {"another page", pages.page(1) + 16, 8},
    };
    for (const auto& [label, other_start, other_length] : others) {
        SCOPED_TRACE(label);
        platform::restore_protection(other_start, other_length, *key);
        EXPECT_EQ(access_at(pages.page(0)), "rwx");
        EXPECT_EQ(access_at(pages.page(1)), "r--");
    }

    platform::restore_protection(start, 8, *key);
    EXPECT_EQ(access_at(pages.page(0)), "r--");
    // Whoever owns the page now makes it writable; the spent key must not take that back.
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "rw-"));
    platform::restore_protection(start, 8, *key);
    EXPECT_EQ(access_at(pages.page(0)), "rw-");
    EXPECT_TRUE(pages.fences_intact());
}

#endif

TEST(IsReadableTest, TellsWhetherEveryByteCanBeRead) {
    fenced_pages pages(3);
    ASSERT_TRUE(pages.valid());
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "r-x"));
    ASSERT_TRUE(set_access(pages.page(1), page_size(), "r--"));
#if defined(_WIN32)
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(reinterpret_cast<LPVOID>(pages.page(2)), page_size(),
                                 PAGE_READWRITE | PAGE_GUARD, &old));
#endif
    auto [region, hole] = mapping_beside_a_hole(true);
    ASSERT_TRUE(region.valid());
    const int local = 7;
    const auto on_stack = reinterpret_cast<std::uintptr_t>(&local);
    const std::uintptr_t top = std::numeric_limits<std::uintptr_t>::max();

    struct readable_case {
        const char* label;
        std::uintptr_t start;
        std::size_t length;
        bool readable;
    };
    const readable_case cases[] = {
        {"a mapped region, whole", region.base(), region.size(), true},
        {"a local variable", on_stack, sizeof local, true},
        {"code of this test", code_of_this_test(), 16, true},
        {"pages of different protections side by side", pages.page(0), 2 * page_size(), true},
        {"no bytes at an unmapped address", hole, 0, true},
        {"an unmapped page", hole, 1, false},
        {"an inaccessible page", pages.fence_before(), 1, false},
        {"a range running off a mapping into unmapped memory", hole - 4, 8, false},
        {"a range running into an inaccessible page", pages.page(3) - 1, 2, false},
        {"a range wrapping past the end of the address space", top - 7, 16, false},
        {"a readable start with a length that wraps", on_stack, top, false},
#if defined(_WIN32)
        {"a guard page", pages.page(2), 1, false},
#endif
    };
    for (const auto& [label, start, length, readable] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(platform::is_readable(start, length), readable);
    }
}

// The questions run where memory has run out (a game thread passing a site after the heap is
// gone): each must answer from the kernel's list as it stands, with no memory of its own. A
// question that allocated would meet the refusal and either end the process (it may not
// throw) or have to guess; a guess that grants access where the mapping withholds it would
// let a write fault in the game.
TEST(IsReadableTest, AnswersRightWithNoMemoryToSpare) {
    fenced_pages pages(3);
    ASSERT_TRUE(pages.valid());
    ASSERT_TRUE(set_access(pages.page(0), page_size(), "r--"));
    ASSERT_TRUE(set_access(pages.page(1), page_size(), "rw-"));
    ASSERT_TRUE(set_access(pages.page(2), page_size(), "---"));

    struct access_case {
        const char* label;
        bool (*question)(std::uintptr_t, std::size_t) noexcept;
        std::uintptr_t start;
        std::size_t length;
        bool allowed;
    };
    const access_case cases[] = {
        {"a read-only page, written", platform::is_writable, pages.page(0), page_size(), false},
        {"a read-only page, read", platform::is_readable, pages.page(0), page_size(), true},
        {"a read-write page, written", platform::is_writable, pages.page(1), page_size(), true},
        {"an inaccessible page, read", platform::is_readable, pages.page(2), 1, false},
        {"an inaccessible page, written", platform::is_writable, pages.page(2), 1, false},
        {"read-write into inaccessible, written", platform::is_writable, pages.page(1),
         2 * page_size(), false},
    };
    for (const auto& [label, question, start, length, allowed] : cases) {
        SCOPED_TRACE(label);
        const long before = counted_allocation::so_far();
        counted_allocation::refuse(1);
        const bool answer = question(start, length);
        counted_allocation::refuse(0);
        EXPECT_EQ(answer, allowed);
        EXPECT_EQ(counted_allocation::so_far(), before);
    }
}

// Lifts and restores `page` whole, as one access does.
void lift_and_restore(std::uintptr_t page) {
    const std::optional<protection> previous = platform::lift_protection(page, page_size());
    ASSERT_TRUE(previous);
    platform::restore_protection(page, page_size(), *previous);
}

// Pages lifted one after another lie apart, an inaccessible page between each two: qemu-i386
// lists a run of neighbouring guest pages that share one host mapping with the flags of its
// first.
TEST(LiftProtectionTest, PagesLiftedOneAfterAnotherEachGetTheirOwnBack) {
    fenced_pages pages(5);
    ASSERT_TRUE(pages.valid());
    struct access_case {
        std::size_t page;
        const char* letters;
    };
    const access_case accesses[] = {{0, "r-x"}, {2, "r--"}, {4, "rw-"}};
    ASSERT_TRUE(set_access(pages.page(1), page_size(), "---"));
    ASSERT_TRUE(set_access(pages.page(3), page_size(), "---"));
    for (const auto& [page, letters] : accesses) {
        ASSERT_TRUE(set_access(pages.page(page), page_size(), letters));
    }
    for (const auto& [page, letters] : accesses) {
        SCOPED_TRACE(letters);
        lift_and_restore(pages.page(page));
        lift_and_restore(pages.page(page));
        EXPECT_EQ(access_at(pages.page(page)), letters);
        EXPECT_TRUE(platform::is_readable(pages.page(page), page_size()));
    }
    EXPECT_EQ(access_at(pages.page(1)), "---");
    EXPECT_EQ(access_at(pages.page(3)), "---");
    EXPECT_TRUE(pages.fences_intact());
}

// Each lift learns the protection afresh: one changed between two lifts, by whatever means, is
// what the next one finds and puts back.
TEST(LiftProtectionTest, AChangeMadeBetweenLiftsIsWhatTheNextPutsBack) {
    fenced_pages pages(1);
    ASSERT_TRUE(pages.valid());
    for (const char* letters : {"r-x", "r--", "rw-", "r-x"}) {
        SCOPED_TRACE(letters);
        ASSERT_TRUE(set_access(pages.page(0), page_size(), letters));
        lift_and_restore(pages.page(0));
        EXPECT_EQ(access_at(pages.page(0)), letters);
    }
    EXPECT_TRUE(pages.fences_intact());
}

TEST(MainImageBaseTest, IsWhereThisTestProgramStarts) {
    const std::uintptr_t base = platform::main_image_base();
    ASSERT_LT(base, code_of_this_test());
    EXPECT_LT(code_of_this_test() - base, std::uintptr_t{256} << 20);
    ASSERT_TRUE(platform::is_readable(base, 4));
#if defined(_WIN32)
    EXPECT_EQ(base, reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr)));
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(base), "MZ", 2), 0);
#else
    char path[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", path, sizeof path - 1), 0);
    std::uint64_t first_of_this_program = 0;
    for (const listed_mapping& mapping : listed_mappings()) {
        if (mapping.path == path) {
            first_of_this_program = mapping.start;
            break;
        }
    }
    EXPECT_EQ(base, first_of_this_program / page_size() * page_size());
    const char elf_magic[] = {0x7F, 'E', 'L', 'F'};
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(base), elf_magic, sizeof elf_magic), 0);
#endif
}

}  // namespace
