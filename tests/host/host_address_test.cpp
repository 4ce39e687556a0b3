/*
 * Checks that a host address, written for the host's preferred base 0x00400000, moves by the test
 * image's base: the camera's 0x00B6F028 resolves to base + 0x0076F028, and the platform is asked
 * for the base once.
 */
#include "host/host_address.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "host/host_references.h"
#include "support/host_image.h"

using host::HostAddress;
using host::HostModuleBase;
using host::ResolveHostRef;

namespace {

TEST(HostAddressTest, AddressesMoveWithTheImageAndWrap) {
    ASSERT_TRUE(host_image().valid());
    const std::uintptr_t base = host_image().base();
    EXPECT_EQ(HostModuleBase(), base);
    EXPECT_EQ(HostAddress(0x00400000), base);
    EXPECT_EQ(HostAddress(0x0053C077), base + 0x0013C077);
    // Place 0 lies below the preferred base, so its address wraps to base − 0x00400000.
    EXPECT_EQ(HostAddress(0), base - 0x00400000);
    EXPECT_EQ(ResolveHostRef(&host::HostPlaces::camera), base + 0x0076F028);
    EXPECT_EQ(main_image_base_calls(), 1) << "the base is to be asked of the platform once";
}

}  // namespace
