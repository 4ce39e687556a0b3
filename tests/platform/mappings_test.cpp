#if !defined(_WIN32)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/mapping_query_posix.h"
#include "platform/mappings_posix.h"
#include "platform/memory.h"
#include "support/os_pages.h"

namespace {

using platform::posix::mapping;
using platform::posix::mappings_covering;
using platform::posix::parse_mapping;
using platform::posix::parse_mappings;

// Lines as kernels and qemu-user write them; the list is all a process has where the kernel
// answers no question about a single mapping.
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

TEST(MappingsListTest, AListIsReadWholeOrNotAtAll) {
    const auto two = parse_mappings(
        "00400000-00401000 r--p 00000000 08:02 1 /a\n00401000-00402000 rw-p 00000000 08:02 1 /a\n");
    ASSERT_TRUE(two.has_value());
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].protection, PROT_READ);
    EXPECT_EQ((*two)[1].start, 0x401000u);
    EXPECT_EQ((*two)[1].protection, PROT_READ | PROT_WRITE);
    // No final line feed: the last line still counts.
    EXPECT_EQ(parse_mappings("00400000-00401000 r--p 0 0:0 0")->size(), 1u);
    // A line cut short, as a list read in part would end.
    EXPECT_FALSE(parse_mappings("00400000-00401000 r--p 0 0:0 0\n0040").has_value());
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

// The list the kernel writes for this very process, read and parsed as the memory services do
// where they cannot ask about one mapping at a time: pages made here come back with their own
// access, each judged by its own mapping.
TEST(MappingsListTest, TheKernelsListOfThisProcessReadsAsItsPagesAre) {
    const std::uintptr_t page = page_size();
    const PagesBetweenHoles pages;
    ASSERT_NE(pages.base, 0u);
    const std::uintptr_t base = pages.base;
    ASSERT_TRUE(set_access(base + page, page, "rw-"));
    ASSERT_TRUE(set_access(base + 2 * page, page, "-w-"));
    const auto all = platform::posix::read_mappings();
    ASSERT_TRUE(all.has_value());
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
        const auto covering = mappings_covering(*all, base + c.start, base + c.start + page);
        ASSERT_TRUE(covering.has_value());
        ASSERT_EQ(covering->size(), 1u);
        EXPECT_EQ(covering->front().start, base + c.start);
        EXPECT_EQ(covering->front().end, base + c.start + page);
        EXPECT_EQ(covering->front().protection, c.protection);
    }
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
        const auto covering = mappings_covering(all, c.start, c.end);
        ASSERT_EQ(covering.has_value(), !c.starts.empty());
        if (covering) {
            std::vector<std::uint64_t> starts;
            for (const mapping& each : *covering) {
                starts.push_back(each.start);
            }
            EXPECT_EQ(starts, c.starts);
        }
    }
}

// Mappings made here, each asked about: the one that holds an address comes back whole, with
// its own protection, and an address in a hole gives the next mapping above it. (The outer
// pages have protections no neighbouring mapping is likely to share and merge with.)
TEST(MappingQueryTest, AnswersWithTheMappingThatHoldsTheAddressOrTheNextAbove) {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(maps, 0);
    if (!platform::posix::query_mapping(maps, 0).answered) {
        ::close(maps);
        GTEST_SKIP() << "mappings cannot be asked about one at a time here (before Linux 6.11, "
                        "or under qemu-user); the memory services read the whole list instead";
    }
    const std::uintptr_t page = page_size();
    void* const made = ::mmap(nullptr, 5 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(made, MAP_FAILED);
    const auto base = reinterpret_cast<std::uintptr_t>(made);
    ASSERT_TRUE(set_access(base, page, "r-x"));
    ASSERT_EQ(::munmap(reinterpret_cast<void*>(base + page), page), 0);
    ASSERT_TRUE(set_access(base + 2 * page, page, "rw-"));
    ASSERT_TRUE(set_access(base + 4 * page, page, "rwx"));
    struct Case {
        const char* name;
        std::uintptr_t asked;
        std::uintptr_t start;  // of the answer, relative to base
        int protection;
    };
    const Case cases[] = {
        {"first byte", base, 0, PROT_READ | PROT_EXEC},
        {"last byte", base + page - 1, 0, PROT_READ | PROT_EXEC},
        {"in the hole", base + page + 8, 2 * page, PROT_READ | PROT_WRITE},
        {"no access", base + 3 * page + 8, 3 * page, PROT_NONE},
        {"everything", base + 5 * page - 1, 4 * page, PROT_READ | PROT_WRITE | PROT_EXEC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::posix::query_answer answer = platform::posix::query_mapping(maps, c.asked);
        ASSERT_TRUE(answer.answered);
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.found->start, base + c.start);
        EXPECT_EQ(answer.found->end, base + c.start + page);
        EXPECT_EQ(answer.found->protection, c.protection);
    }
    const platform::posix::query_answer above =
        platform::posix::query_mapping(maps, ~std::uint64_t{0} - page);
    EXPECT_TRUE(above.answered);
    EXPECT_FALSE(above.found);
    ::close(maps);
    ::munmap(made, 5 * page);
}

// What the memory services fall back on when they cannot get memory: the kernel's answer for one
// mapping where it gives one (linux-x64), the list read line by line where not (qemu-user).
TEST(SoleMappingTest, AnswersOnlyForARangeThatOneMappingHoldsWhole) {
    const std::uintptr_t page = page_size();
    const PagesBetweenHoles pages;
    ASSERT_NE(pages.base, 0u);
    const std::uintptr_t base = pages.base;
    ASSERT_TRUE(set_access(base + page, page, "rw-"));
    ASSERT_TRUE(set_access(base + 2 * page, page, "rw-"));
    struct Case {
        const char* name;
        std::uintptr_t start;  // relative to base
        std::uintptr_t end;
        bool held;
        std::uintptr_t mapping_start;  // relative to base, when held
        std::uintptr_t mapping_end;
        int protection;
    };
    const Case cases[] = {
        {"one byte", 10, 11, true, 0, page, PROT_READ},
        {"a whole mapping", 0, page, true, 0, page, PROT_READ},
        {"a mapping of two pages", page + 1, 3 * page, true, page, 3 * page,
         PROT_READ | PROT_WRITE},
        {"across two mappings", page - 1, page + 1, false, 0, 0, 0},
        {"into the hole above", 3 * page - 1, 3 * page + 1, false, 0, 0, 0},
        {"in the hole", 3 * page, 3 * page + 1, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sole = platform::posix::sole_mapping_holding(base + c.start, base + c.end);
        ASSERT_EQ(sole.has_value(), c.held);
        if (c.held) {
            EXPECT_EQ(sole->start, base + c.mapping_start);
            EXPECT_EQ(sole->end, base + c.mapping_end);
            EXPECT_EQ(sole->protection, c.protection);
        }
    }
}

// The file through which the kernel is asked stays open between operations; a process made by
// fork must not ask through its parent's, which describes the parent's mappings.
TEST(SharedMemoryReadingTest, AForkedChildLearnsItsOwnMappings) {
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
