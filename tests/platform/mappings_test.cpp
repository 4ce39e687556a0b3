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
    mapping found{};
    if (platform::posix::query_mapping(maps, 0, found) ==
        platform::posix::query_answer::not_answered) {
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
        ASSERT_EQ(platform::posix::query_mapping(maps, c.asked, found),
                  platform::posix::query_answer::found);
        EXPECT_EQ(found.start, base + c.start);
        EXPECT_EQ(found.end, base + c.start + page);
        EXPECT_EQ(found.protection, c.protection);
    }
    EXPECT_EQ(platform::posix::query_mapping(maps, ~std::uint64_t{0} - page, found),
              platform::posix::query_answer::none);
    ::close(maps);
    ::munmap(made, 5 * page);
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
