/*
 * Checks ShakeCameraBySpeed against a table of vehicles and settings. Each case clears the shared
 * world and sets the vehicles the host's two queries return, along with the RequiredSpeed and
 * ShakeIntensity globals. It then runs one pass and compares the flags queried with, in order, and
 * the jolt, if any, given to the host camera. The fixture lays the host routines and resolves
 * references before each test, and zeroes both settings after it, because those globals are shared
 * by every test.
 */
#include "core/camera_shake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "host/host_references.h"
#include "support/host_image.h"
#include "support/host_world.h"
#include "support/infinity.h"

using core::RequiredSpeed;
using core::ShakeCameraBySpeed;
using core::ShakeIntensity;
using host::HostCameraPtr;
using host::ResolveHostReferences;

namespace {

// Comparisons with NaN are false, so a NaN required speed or a NaN vehicle speed never passes the
// speed test.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct ShakeCase {
    std::string name;
    // An empty optional makes that query return nullptr.
    std::optional<test_vehicle> first, second;
    float required, intensity;
    std::vector<std::int32_t> queries;  // the flags asked with, in order
    std::optional<float> strength;      // of the one jolt, if any
};

class CameraShakeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_image().valid());
        lay_host_routines(host_image());
        ASSERT_TRUE(ResolveHostReferences());
    }
    void TearDown() override { ShakeIntensity = RequiredSpeed = 0.0f; }
};

TEST_F(CameraShakeTest, ShakesOnlyAdmittedVehiclesFasterThanRequired) {
    // As the table shows, the flag-1 query's vehicle must exist, must not be of kind 3, 4, 5, 6 or
    // 10, and must be strictly faster than required. Only then is flag 0 queried, and the jolt's
    // strength is that second vehicle's speed times the intensity, whatever its kind: 30 × 0.5 =
    // 15, 3 × 2 = 6, and 3e38 × 10 overflows to infinity.
    const ShakeCase cases[] = {
        {"no vehicle", {}, {}, 0, 1, {1}, {}},
        {"fast", test_vehicle(0, 30), test_vehicle(0, 30), 20, 0.5f, {1, 0}, 15.0f},
        {"speed equal to required", test_vehicle(1, 20), test_vehicle(1, 20), 20, 1, {1}, {}},
        {"just above",
         test_vehicle(1, std::nextafter(20.0f, 30.0f)),
         test_vehicle(1, 21),
         20,
         1,
         {1, 0},
         21.0f},
        {"kind 3", test_vehicle(3, 99), test_vehicle(0, 99), 0, 1, {1}, {}},
        {"kind 4", test_vehicle(4, 99), test_vehicle(0, 99), 0, 1, {1}, {}},
        {"kind 5", test_vehicle(5, 99), test_vehicle(0, 99), 0, 1, {1}, {}},
        {"kind 6", test_vehicle(6, 99), test_vehicle(0, 99), 0, 1, {1}, {}},
        {"kind 10", test_vehicle(10, 99), test_vehicle(0, 99), 0, 1, {1}, {}},
        {"kind 2", test_vehicle(2, 9), test_vehicle(2, 9), 0, 1, {1, 0}, 9.0f},
        {"kind 7", test_vehicle(7, 9), test_vehicle(7, 9), 0, 1, {1, 0}, 9.0f},
        {"kind 11", test_vehicle(11, 9), test_vehicle(11, 9), 0, 1, {1, 0}, 9.0f},
        {"settings never loaded", test_vehicle(0, 5), test_vehicle(0, 5), 0, 0, {1, 0}, 0.0f},
        {"at rest, settings never loaded", test_vehicle(0, 0), test_vehicle(0, 0), 0, 0, {1}, {}},
        {"negative required: at rest shakes",
         test_vehicle(0, 0),
         test_vehicle(0, 0),
         -1,
         2,
         {1, 0},
         0.0f},
        {"negative intensity passes unchanged",
         test_vehicle(0, 4),
         test_vehicle(0, 4),
         1,
         -0.5f,
         {1, 0},
         -2.0f},
        {"required NaN", test_vehicle(0, 1e30f), test_vehicle(0, 1e30f), nan, 1, {1}, {}},
        {"speed NaN", test_vehicle(0, nan), test_vehicle(0, 5), 0, 1, {1}, {}},
        {"no limit on strength",
         test_vehicle(0, 3e38f),
         test_vehicle(0, 3e38f),
         0,
         10,
         {1, 0},
         infinity},
        {"second query finds nothing", test_vehicle(0, 9), {}, 0, 1, {1, 0}, {}},
        {"second vehicle's speed and any kind",
         test_vehicle(0, 9),
         test_vehicle(10, 3),
         0,
         2,
         {1, 0},
         6.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world() = {};
        // The pointers refer into the case's own optionals, which outlive the call below.
        world().first = c.first ? &*c.first : nullptr;
        world().second = c.second ? &*c.second : nullptr;
        RequiredSpeed = c.required;
        ShakeIntensity = c.intensity;

        ShakeCameraBySpeed();

        // Comparing the whole list also shows that the second query is skipped when the first
        // vehicle is turned away.
        EXPECT_EQ(world().query_flags, c.queries);
        // ASSERT keeps jolts[0] from being read when no jolt was recorded.
        ASSERT_EQ(world().jolts.size(), c.strength ? 1u : 0u);
        if (c.strength) {
            EXPECT_EQ(world().jolts[0].camera, HostCameraPtr);
            EXPECT_EQ(world().jolts[0].strength, *c.strength);
        }
    }
}

TEST_F(CameraShakeTest, TheCameraIsTheHostsOwn) {
    // The pointer must equal the word the host image holds at that address.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(HostCameraPtr), host_image().at(0x00B6F028));
}

}  // namespace
