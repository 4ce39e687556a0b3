// The plug-in runs inside the game's frame loop: a pass of the tick site must not allocate.
// Every allocation of this test program is counted through a replaced operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "core/settings.h"
#include "core/velmorant.h"
#include "host/host_game.h"
#include "support/host_image.h"
#include "support/host_world.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

TEST(AllocationTest, APassOfTheTickSiteAllocatesNothingOnAnyPath) {
    ASSERT_TRUE(host_image().valid());
    lay_host_routines(host_image());
    // The stand-ins record what they are asked; their records must not allocate either.
    world().query_flags.reserve(64);
    world().jolts.reserve(64);
    call_log().reserve(64);
    const Velmorant velmorant;
    RequiredSpeed = 10.0f;
    ShakeIntensity = 0.5f;

    const test_vehicle fast(0, 30.0f), excluded(4, 30.0f), slow(0, 5.0f);
    struct Path {
        std::string name;
        const test_vehicle* vehicle;
        std::size_t jolts;
    };
    const Path paths[] = {
        {"no vehicle", nullptr, 0},
        {"a kind that never shakes", &excluded, 0},
        {"below the threshold", &slow, 0},
        {"a shake", &fast, 1},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        world().first = world().second = path.vehicle;
        world().jolts.clear();
        call_log().clear();
        const long before = allocations.load();
        host_image().run_site(TickSite);
        EXPECT_EQ(allocations.load() - before, 0);
        EXPECT_EQ(world().jolts.size(), path.jolts);
    }
    RequiredSpeed = ShakeIntensity = 0.0f;
}

}  // namespace
