#include "checker/setting_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <string>

#include "core/setting_number.h"
#include "support/infinity.h"
#include "support/same_value.h"

using core::SettingNumber;

namespace checker {
namespace {

// The shortest text that reads back as the value, closest to it among texts as short, in the
// shorter of plain and scientific notation, a whole number in plain notation with its exact
// digits: what the standard library's to_chars writes.
TEST(SettingTextTest, IsTheShortestTextThatReadsBackTheSame) {
    const auto expectLikeToChars = [](float value) {
        char text[64];
        const std::string expected(text, std::to_chars(text, text + sizeof text, value).ptr);
        const std::string shown = SettingText(value);
        ASSERT_EQ(shown, expected) << std::hexfloat << value;
        ASSERT_TRUE(SameValue(SettingNumber(shown), value)) << shown;
    };
    const float special[] = {0.0f,
                             -0.0f,
                             infinity,
                             -infinity,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(),
                             0.05f,
                             0.5f,
                             1e-7f,
                             16777216.0f,
                             123456789.0f,
                             1e10f,
                             9.999999e-5f};
    for (const float value : special) {
        expectLikeToChars(value);
        expectLikeToChars(-value);
    }
    // Every power of two, where the floats below lie twice as close as those above, and its
    // neighbours.
    for (int power = -149; power <= 127; ++power) {
        const float value = std::ldexp(1.0f, power);
        for (const float near :
             {value, std::nextafter(value, 0.0f), std::nextafter(value, infinity)}) {
            expectLikeToChars(near);
        }
    }
    // Finite floats spread over every exponent and both signs.
    for (std::uint64_t bits = 0; bits < 0x100000000; bits += 40009) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(value)) {
            expectLikeToChars(value);
        }
    }
}

}  // namespace
}  // namespace checker
