// The plug-in runs inside the game's frame loop: a pass of the tick site must not allocate.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "core/velmorant.h"
#include "host/host_game.h"
#include "host/host_references.h"
#include "support/counted_allocation.h"
#include "support/host_image.h"
#include "support/host_world.h"

using core::RequiredSpeed;
using core::ShakeIntensity;
using core::Velmorant;
using host::ResolveHostReferences;
using host::TickSite;

namespace {

// Each path is measured by the allocation counter's difference across run_site alone, so the setup
// above, which may allocate, is left out.
TEST(AllocationTest, APassOfTheTickSiteAllocatesNothingOnAnyPath) {
    ASSERT_TRUE(host_image().valid());
    lay_host_routines(host_image());
    ASSERT_TRUE(ResolveHostReferences());
    // The stand-ins record what they are asked; their records must not allocate either.
    world().query_flags.reserve(64);
    world().jolts.reserve(64);
    call_log().reserve(64);
    const Velmorant velmorant;
    RequiredSpeed = 10.0f;
    ShakeIntensity = 0.5f;

    // test_vehicle takes a kind and a speed: kind 4 is turned away even at speed 30, and speed 5
    // stays under RequiredSpeed 10.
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
        // clear keeps the reserved capacity, so later appends still need no memory.
        world().jolts.clear();
        call_log().clear();
        const long before = counted_allocation::so_far();
        host_image().run_site(TickSite);
        EXPECT_EQ(counted_allocation::so_far() - before, 0);
        EXPECT_EQ(world().jolts.size(), path.jolts);
    }
    // Zeroes the shared settings so later tests start with them unset.
    RequiredSpeed = ShakeIntensity = 0.0f;
}

}  // namespace
