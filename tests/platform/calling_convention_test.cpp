/*
 * Checks that `round_to_float` brings a routine's result to the nearest float in one rounding. It
 * tries ties, values near overflow, tiny values, a NaN and a negative zero.
 */
#include "platform/calling_convention.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/infinity.h"

namespace {

constexpr float largest = std::numeric_limits<float>::max();

TEST(RoundToFloatTest, RoundsARoutinesResultOnceToTheNearestFloat) {
    using platform::float_result;
    struct rounding_case {
        const char* label;
        float_result value;
        float rounded;
    };
#if defined(__i386__)
    // Results wider than a float, as the x87 register returns them.
    const float above_one = std::nextafter(1.0f, 2.0f);
    // 0x1.ffffffp+127 is the largest float plus half its last place, 2^103. That tie goes to the
    // even neighbour, infinity. Taking away 2^64, one step of a 64-bit significand at that
    // exponent, leaves it below halfway. Likewise 0x1p-150 ties between zero and 0x1p-149 and goes
    // to zero.
    const rounding_case cases[] = {
        {"a float", 21.5L, 21.5f},
        {"halfway between two floats: to the even one", 1.0L + 0x1p-24L, 1.0f},
        // Through a double first, the bit far below would be lost and the tie go to 1.
        {"a little above halfway", 1.0L + 0x1p-24L + 0x1p-60L, above_one},
        {"a little below halfway", 1.0L + 0x1p-24L - 0x1p-60L, 1.0f},
        {"the largest float", largest, largest},
        {"just short of overflowing", 0x1.ffffffp+127L - 0x1p+64L, largest},
        {"the largest float plus half its last place", 0x1.ffffffp+127L, infinity},
        {"the same, negative", -0x1.ffffffp+127L, -infinity},
        {"far beyond any double", 1e4000L, infinity},
        {"half the smallest subnormal: to zero", 0x1p-150L, 0.0f},
        {"a little more: the smallest subnormal", 0x1.8p-150L, 0x1p-149f},
    };
#else
    // Results that arrive as floats already.
    const rounding_case cases[] = {
        {"a float", 21.5f, 21.5f},
        {"the largest float", largest, largest},
        {"an infinity", -infinity, -infinity},
    };
#endif
    for (const auto& [label, value, rounded] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(platform::round_to_float(value), rounded);
    }
    // A NaN equals nothing, so it is checked with `isnan`.
    EXPECT_TRUE(
        std::isnan(platform::round_to_float(std::numeric_limits<float_result>::quiet_NaN())));
    // EXPECT_EQ would count -0.0 equal to 0.0, so the sign is checked on its own.
    EXPECT_TRUE(std::signbit(platform::round_to_float(-0.0f)));
}

}  // namespace
