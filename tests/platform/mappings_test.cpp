#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mappings_posix.h"
#include "platform/memory.h"
#include "support/os_pages.h"

namespace {

using platform::posix::for_each_mapping_in;
using platform::posix::mapping;
using platform::posix::parse_mapping;

// Lines as kernels and qemu-user write them.
TEST(MappingsListTest, EachLineGivesItsRangeAndItsOwnThreeAccessColumns) {
    struct Case {
        std::string line;
        std::optional<mapping> parsed;
    };
    const Case cases[] = {
        {"00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/game",
         mapping{0x400000, 0x452000, PROT_READ | PROT_EXEC}},
        {"00651000-00652000 rw-p 00051000 08:02 173521 /usr/bin/game",
         mapping{0x651000, 0x652000, PROT_READ | PROT_WRITE}},
        {"7f0000000000-7f0000001000 -w-p 00000000 00:00 0",
         mapping{0x7f0000000000, 0x7f0000001000, PROT_WRITE}},
        {"7f0000001000-7f0000002000 --xs 00000000 00:00 0",
         mapping{0x7f0000001000, 0x7f0000002000, PROT_EXEC}},
        {"7f0000002000-7f0000003000 ---p 00000000 00:00 0",
         mapping{0x7f0000002000, 0x7f0000003000, PROT_NONE}},
        {"7ffd3000-7ffd4000 rwxp 00000000 00:00 0 [stack]",
         mapping{0x7ffd3000, 0x7ffd4000, PROT_READ | PROT_WRITE | PROT_EXEC}},
        // A 32-bit process's topmost mapping ends at 2^32.
        {"ffff0000-100000000 r--p 00000000 00:00 0", mapping{0xffff0000, 0x100000000, PROT_READ}},
        {"", std::nullopt},
        {"00400000 r-xp 00000000 08:02 1", std::nullopt},
        {"00400000-00452000", std::nullopt},
        {"00400000-00452000 rw", std::nullopt},
        {"00452000-00400000 r-xp 00000000 08:02 1", std::nullopt},
        {"00400000-00400000 r-xp 00000000 08:02 1", std::nullopt},
        {"g0400000-00452000 r-xp 00000000 08:02 1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = parse_mapping(c.line);
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->start, c.parsed->start);
            EXPECT_EQ(parsed->end, c.parsed->end);
            EXPECT_EQ(parsed->protection, c.parsed->protection);
        }
    }
}

// The starts of the mappings a list holds, read as the memory services read the kernel's:
// `chunk` bytes at a time, so that lines break across reads; nothing when it is not read whole.
std::optional<std::vector<std::uint64_t>> StartsListed(std::string_view list, std::size_t chunk,
                                                       std::size_t wanted = 100) {
    std::vector<std::uint64_t> starts;
    const bool read = for_each_mapping_in(
        [&list, chunk](char* buffer, std::size_t size) {
            const std::string_view next = list.substr(0, std::min(chunk, size));
            next.copy(buffer, next.size());
            list.remove_prefix(next.size());
            return static_cast<ssize_t>(next.size());
        },
        [&](const mapping& each) {
            starts.push_back(each.start);
            return starts.size() < wanted;
        });
    return read ? std::optional(starts) : std::nullopt;
}

TEST(MappingsListTest, AListIsReadWholeOrNotAtAll) {
    const std::string long_path(3000, 'p');
    const std::string list = "00400000-00401000 r--p 00000000 08:02 1 /" + long_path +
                             "\n00401000-00402000 rw-p 00000000 08:02 1 /a\n"
                             "00403000-00404000 r-xp 00000000 08:02 1\n";
    const std::vector<std::uint64_t> all{0x400000, 0x401000, 0x403000};
    for (const std::size_t chunk : {1, 7, 1024, 4096}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(StartsListed(list, chunk), all);
        // No final line feed: the last line still counts.
        EXPECT_EQ(StartsListed(list.substr(0, list.size() - 1), chunk), all);
        // A line cut short, as a list read in part would end.
        EXPECT_EQ(StartsListed(list + "0040", chunk), std::nullopt);
        // Whoever reads stops where it has what it wants, whatever follows.
        EXPECT_EQ(StartsListed(list + "0040", chunk, 2),
                  (std::vector<std::uint64_t>{0x400000, 0x401000}));
    }
    EXPECT_EQ(StartsListed("", 16), std::vector<std::uint64_t>{});
}

// Three read-only pages of their own, with holes on both sides so that no neighbouring
// mapping merges with the outer ones; unmapped when it goes.
struct PagesBetweenHoles {
    std::uintptr_t base = 0;
    PagesBetweenHoles() {
        const std::uintptr_t page = page_size();
        void* const made = ::mmap(nullptr, 5 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (made == MAP_FAILED) {
            return;
        }
        base = reinterpret_cast<std::uintptr_t>(made) + page;
        ::munmap(made, page);
        ::munmap(reinterpret_cast<void*>(base + 3 * page), page);
    }
    ~PagesBetweenHoles() {
        if (base != 0) {
            ::munmap(reinterpret_cast<void*>(base), 3 * page_size());
        }
    }
    PagesBetweenHoles(const PagesBetweenHoles&) = delete;
    PagesBetweenHoles& operator=(const PagesBetweenHoles&) = delete;
};

// The list the kernel writes for this very process, read as the memory services read it: pages
// made here come back with their own access, each judged by its own mapping.
TEST(MappingsListTest, TheKernelsListOfThisProcessReadsAsItsPagesAre) {
    const std::uintptr_t page = page_size();
    const PagesBetweenHoles pages;
    ASSERT_NE(pages.base, 0u);
    const std::uintptr_t base = pages.base;
    ASSERT_TRUE(set_access(base + page, page, "rw-"));
    ASSERT_TRUE(set_access(base + 2 * page, page, "-w-"));
    struct Case {
        const char* name;
        std::uintptr_t start;  // relative to base
        int protection;
    };
    const Case cases[] = {
        {"read only", 0, PROT_READ},
        {"read and write", page, PROT_READ | PROT_WRITE},
        {"write only", 2 * page, PROT_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<mapping> covering;
        ASSERT_TRUE(platform::posix::for_each_mapping_covering(
            base + c.start, base + c.start + page,
            [&covering](const mapping& each) { covering.push_back(each); }));
        ASSERT_EQ(covering.size(), 1u);
        EXPECT_EQ(covering.front().start, base + c.start);
        EXPECT_EQ(covering.front().end, base + c.start + page);
        EXPECT_EQ(covering.front().protection, c.protection);
    }
    // The hole after the pages is no mapping's.
    EXPECT_FALSE(platform::posix::for_each_mapping_covering(base + 2 * page, base + 4 * page,
                                                            [](const mapping&) {}));
}

// The covering rule on a made-up list with a gap: every byte of the range must lie in a
// mapping, up to its very end, and the mappings that hold it come back whole and in order.
TEST(MappingsCoveringTest, EveryByteUpToTheRangesEndMustBeMapped) {
    const std::vector<mapping> all = {{0x1000, 0x3000, PROT_READ},
                                      {0x3000, 0x4000, PROT_READ | PROT_WRITE},
                                      {0x6000, 0x7000, PROT_READ | PROT_EXEC}};
    struct Case {
        std::string name;
        std::uint64_t start, end;
        std::vector<std::uint64_t> starts;  // of the covering mappings; empty: not covered
    };
    const Case cases[] = {
        {"inside one", 0x1800, 0x2000, {0x1000}},
        {"across two adjoining", 0x2000, 0x3800, {0x1000, 0x3000}},
        {"up to the last one's end", 0x6000, 0x7000, {0x6000}},
        // A range that ends or starts where two mappings meet is the one mapping's alone.
        {"up to where the next begins", 0x2000, 0x3000, {0x1000}},
        {"from where the previous ends", 0x3000, 0x3800, {0x3000}},
        {"past the last one's end", 0x6000, 0x7001, {}},
        {"wholly past the last one", 0x8000, 0x9000, {}},
        {"into the gap", 0x3800, 0x4800, {}},
        {"across the gap", 0x3800, 0x6800, {}},
        {"before the first", 0x0800, 0x1800, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::posix::range_cover cover(c.start, c.end);
        std::vector<std::uint64_t> starts;
        for (const mapping& each : all) {
            if (cover.settled()) {
                break;
            }
            if (cover.holds_part(each)) {
                starts.push_back(each.start);
            }
        }
        ASSERT_EQ(cover.whole(), !c.starts.empty());
        if (cover.whole()) {
            EXPECT_EQ(starts, c.starts);
        }
    }
}

// A process made by fork learns its own mappings, not its parent's.
TEST(PageAccessTest, AForkedChildLearnsItsOwnMappings) {
    const std::size_t page = page_size();
    void* const parents = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(parents, MAP_FAILED);
    ASSERT_TRUE(platform::is_readable(reinterpret_cast<std::uintptr_t>(parents), page));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the child maps this page, and only the parent still maps the other.
        void* const own = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ::munmap(parents, page);
        const bool sees_own =
            own != MAP_FAILED && platform::is_readable(reinterpret_cast<std::uintptr_t>(own), page);
        const bool sees_parents =
            platform::is_readable(reinterpret_cast<std::uintptr_t>(parents), page);
        ::_exit(sees_own && !sees_parents ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child saw its parent's mappings";
    EXPECT_TRUE(platform::is_readable(reinterpret_cast<std::uintptr_t>(parents), page));
    ::munmap(parents, page);
}

}  // namespace

#endif
