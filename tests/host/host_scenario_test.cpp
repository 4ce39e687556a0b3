// One host as the library may find it: the program presents a test image of one build at one
// base (presented_host, chosen on its command line), with real protection changes, and checks
// what the library's start-up finds in it. What its events and its unload do to the host is in
// host_scenario_events_test.cpp.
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
using host::HostCameraPtr;
using host::ResolveHostReferences;

namespace {

TEST(HostScenarioTest, TheBuildIsToldByItsSignature) {
    ASSERT_TRUE(host_image().valid());
    EXPECT_EQ(HostBuild(), presented_host().build);
}

TEST(HostScenarioTest, TheCameraIsResolvedInBoundBuildsOnly) {
    ASSERT_TRUE(host_image().valid());
    ASSERT_TRUE(ResolveHostReferences());
    const bool bound = IsBoundGameBuild(presented_host().build);
    const std::uint32_t cameraPlace = GamePlacesOf(presented_host().build).camera;
    const std::uintptr_t camera = reinterpret_cast<std::uintptr_t>(HostCameraPtr);
    EXPECT_EQ(camera, bound ? host_image().at(cameraPlace) : HostAddress(0));
    EXPECT_EQ(HostAddress(0), host_image().base() - 0x00400000);
    if constexpr (sizeof(void*) == 4) {
        // Worked out here in 32 bits, wrapping as the addresses of an image lying below its
        // preferred base do: the camera's place shifted as the image is, or the shift alone.
        const std::uint32_t shift = static_cast<std::uint32_t>(presented_host().base) - 0x00400000u;
        EXPECT_EQ(camera, bound ? cameraPlace + shift : shift);
    }
    EXPECT_EQ(main_image_base_calls(), 1);
}

}  // namespace
