// One host as the library may find it: the program presents a test image of one build at one
// base (presented_host), with real protection changes, and checks what the library's start-up
// finds in it. What its two events and its unload do to the host is in
// host_scenario_events_test.cpp, linked into every program whose image holds the call sites.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/host_address.h"
#include "host/host_build.h"
#include "host/host_game.h"
#include "host/host_references.h"
#include "substitute_host/game_builds.h"
#include "support/host_image.h"
#include "support/presented_host.h"

using host::HostAddress;
using host::HostBuild;
using host::HostCamera;
using host::HostCameraPtr;
using host::ResolveHostReferences;

namespace {

const bool bound = IsBoundGameBuild(presented_host.build);

TEST(HostScenarioTest, TheBuildIsToldByItsSignature) {
    ASSERT_TRUE(host_image().valid());
    EXPECT_EQ(HostBuild(), presented_host.build);
}

TEST(HostScenarioTest, TheCameraIsResolvedInBoundBuildsOnly) {
    ASSERT_TRUE(host_image().valid());
    ASSERT_TRUE(ResolveHostReferences());
    const std::uintptr_t camera = reinterpret_cast<std::uintptr_t>(HostCameraPtr);
    EXPECT_EQ(camera, bound ? host_image().at(HostCamera) : HostAddress(0));
    EXPECT_EQ(HostAddress(0), host_image().base() - 0x00400000);
    if constexpr (sizeof(void*) == 4) {
        const std::uintptr_t expected = presented_host.base == 0x00400000 ? (bound ? 0x00B6F028 : 0)
                                        : presented_host.base == 0x01000000
                                            ? (bound ? 0x0176F028 : 0x00C00000)
                                            : 0xFFF00000;  // 0x00300000: HostAddress(0) wraps
        EXPECT_EQ(camera, expected);
    }
    EXPECT_EQ(main_image_base_calls(), 1);
}

}  // namespace
