#include "core/velmorant.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "hooks/events.h"
#include "host/host_game.h"
#include "support/host_image.h"
#include "support/host_world.h"
#include "support/scratch_folder.h"

namespace {

class VelmorantTest : public ScratchFolderTest {};

TEST_F(VelmorantTest, ThePluginShakesFromTheHostsOwnCallsWithTheSettingsItLoaded) {
    ASSERT_TRUE(host_image().valid());
    ASSERT_EQ(HostBuild(), 1001u);
    lay_host_routines(host_image());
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

}  // namespace
