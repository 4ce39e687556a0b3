#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/mappings_posix.h"
#include "platform/memory.h"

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

// Whether the list shows a mapping that holds `address`.
bool lists(const std::optional<std::string>& list, std::uintptr_t address) {
    const auto all = list ? platform::posix::parse_mappings(*list) : std::nullopt;
    return all && std::any_of(all->begin(), all->end(), [address](const mapping& each) {
               return each.start <= address && address < each.end;
           });
}

// The check for another copy's mark and the hooks that follow it read the list once between
// them: a mapping made after the first reading stays out of it until the operation ends.
TEST(MappingsListTest, OneOperationReadsTheListOnce) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::optional<std::string> during;
    void* made = MAP_FAILED;
    {
        const platform::shared_memory_reading operation;
        const auto first = platform::posix::mappings_list_now();
        ASSERT_TRUE(first);
        made = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(made, MAP_FAILED);
        during = platform::posix::mappings_list_now();
        EXPECT_EQ(during, first);
        EXPECT_TRUE(platform::posix::mappings_now()) << "parsed from the same reading";
    }
    const auto address = reinterpret_cast<std::uintptr_t>(made);
    EXPECT_FALSE(lists(during, address));
    {
        const platform::shared_memory_reading after;
        EXPECT_TRUE(lists(platform::posix::mappings_list_now(), address));
    }
    ::munmap(made, page);
}

}  // namespace

#endif
