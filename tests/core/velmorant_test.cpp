#include "core/velmorant.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/settings.h"
#include "hooks/events.h"
#include "host/host_build.h"
#include "host/host_game.h"
#include "host/host_references.h"
#include "support/counted_allocation.h"
#include "support/host_image.h"
#include "support/host_world.h"
#include "support/scratch_folder.h"

using core::RequiredSpeed;
using core::ShakeIntensity;
using core::Velmorant;
using host::HostBuild;
using host::InitSite;
using host::ResolveHostReferences;
using host::TickSite;

namespace {

class VelmorantTest : public ScratchFolderTest {};

TEST_F(VelmorantTest, ThePluginShakesFromTheHostsOwnCallsWithTheSettingsItLoaded) {
    ASSERT_TRUE(host_image().valid());
    ASSERT_EQ(HostBuild(), 1001u);
    lay_host_routines(host_image());
    ASSERT_TRUE(ResolveHostReferences());
    const test_vehicle car(0, 25.0f);
    world().first = world().second = &car;

    const Velmorant velmorant;
    EXPECT_EQ(plugin::tickEvent().after.size(), 1u);
    EXPECT_EQ(plugin::tickEvent().before.size(), 0u);
    EXPECT_EQ(plugin::initEvent().after.size(), 1u);
    EXPECT_EQ(plugin::initEvent().before.size(), 0u);

    // Before the first settings load both settings are 0.0: any speed shakes, with strength 0.
    EXPECT_EQ(host_image().run_site(TickSite), host_callee_result(0));
    ASSERT_EQ(world().jolts.size(), 1u);
    EXPECT_EQ(world().jolts[0].strength, 0.0f);

    // No "velmorant.ini" where this runs: the load keeps both at 0.0.
    EXPECT_EQ(host_image().run_site(InitSite), host_callee_result(1));
    EXPECT_EQ(RequiredSpeed, 0.0f);
    EXPECT_EQ(ShakeIntensity, 0.0f);
}

TEST_F(VelmorantTest, AStartThatRunsOutOfMemoryAnywhereIsTakenDownWhole) {
    ASSERT_TRUE(host_image().valid());
    lay_host_routines(host_image());
    // The first start builds what lasts until unload (the events, the hook stores); the
    // starts counted below find them built.
    { const Velmorant first; }
    Velmorant::TakeDown();
    const auto tickCall = host_image().site_bytes(TickSite);
    const auto initCall = host_image().site_bytes(InitSite);

    // Refuses the first allocation of a start, then the second, and so on, until a start needs
    // fewer than the one refused. How many a start makes is not the same from one start to the
    // next on every target (under Wine it varies between 6 and 7 here): the count is the whole
    // program's, stand-ins included. A refusal the memory services absorb (they answer as when
    // the system says no) lets the start finish whole; any other ends it with std::bad_alloc.
    // Either way it is taken down.
    long thrown = 0;
    for (long refused = 1;; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " of a start refused");
        ASSERT_LT(refused, 1000) << "every start ran out of memory";
        const long before = counted_allocation::so_far();
        counted_allocation::refuse(refused);
        bool whole = false;
        try {
            const Velmorant partial;
            whole = true;
        } catch (const std::bad_alloc&) {
            ++thrown;
        }
        counted_allocation::refuse(0);
        const bool reached = counted_allocation::so_far() - before >= refused;
        if (whole) {
            EXPECT_NE(host_image().site_bytes(TickSite), tickCall);
            EXPECT_NE(host_image().site_bytes(InitSite), initCall);
            EXPECT_EQ(plugin::tickEvent().after.size(), 1u);
            EXPECT_EQ(plugin::initEvent().after.size(), 1u);
        }
        Velmorant::TakeDown();
        EXPECT_EQ(host_image().site_bytes(TickSite), tickCall);
        EXPECT_EQ(host_image().site_bytes(InitSite), initCall);
        EXPECT_TRUE(plugin::tickEvent().after.empty());
        EXPECT_TRUE(plugin::initEvent().after.empty());
        if (!reached) {
            break;
        }
    }
    EXPECT_GT(thrown, 0);

    // What was taken down can be built again.
    const Velmorant again;
    EXPECT_NE(host_image().site_bytes(TickSite), tickCall);
    EXPECT_NE(host_image().site_bytes(InitSite), initCall);
    EXPECT_EQ(plugin::tickEvent().after.size(), 1u);
    EXPECT_EQ(plugin::initEvent().after.size(), 1u);
}

}  // namespace
