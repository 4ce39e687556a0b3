#include "host/host_game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/host_references.h"
#include "support/host_image.h"

using host::QueryPlayerVehicle;
using host::QueryPlayerVehicleAddress;
using host::ResolveHostReferences;
using host::VectorMagnitude;
using host::VectorMagnitudeAddress;

namespace {

// Machine code of host routines, written where the host image has them: the test image lies
// elsewhere than the preferred base, so a routine is found only if its address is shifted.
#if defined(__i386__)
const std::vector<std::uint8_t> returnSecondArgument = {0x8B, 0x44, 0x24, 0x08, 0xC3};
const std::vector<std::uint8_t> returnFloatAtObject = {0xD9, 0x01, 0xC3};  // fld [ecx]
#elif defined(_WIN32)
const std::vector<std::uint8_t> returnSecondArgument = {0x89, 0xD0, 0xC3};
const std::vector<std::uint8_t> returnFloatAtObject = {0xF3, 0x0F, 0x10, 0x01, 0xC3};
#else
const std::vector<std::uint8_t> returnSecondArgument = {0x89, 0xF0, 0xC3};
const std::vector<std::uint8_t> returnFloatAtObject = {0xF3, 0x0F, 0x10, 0x07, 0xC3};
#endif

TEST(HostGameTest, HostRoutinesAreCalledWhereTheImageHoldsThemInTheirConventions) {
    ASSERT_TRUE(host_image().valid());
    ASSERT_NE(host_image().base(), 0x00400000u) << "the image must lie off its preferred base";
    host_image().write(QueryPlayerVehicleAddress, returnSecondArgument);
    host_image().write(VectorMagnitudeAddress, returnFloatAtObject);
    ASSERT_TRUE(ResolveHostReferences());

    EXPECT_EQ(QueryPlayerVehicle(-1, 1), reinterpret_cast<void*>(std::uintptr_t{1}));
    EXPECT_EQ(QueryPlayerVehicle(-1, 0), nullptr);
    const float velocity[3] = {3.5f, 0, 0};
    EXPECT_EQ(VectorMagnitude(velocity), 3.5f);
}

}  // namespace
