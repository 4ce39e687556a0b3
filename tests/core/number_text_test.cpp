#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>

using core::ScanNumber;

using core::NumberText;

namespace {

TEST(NumberTextTest, SplitsANumberIntoMantissaAndExponentAndStopsWhereStrtodWould) {
    struct Case {
        std::string_view text;
        bool hex;
        std::optional<NumberText> number;
    };
    const Case cases[] = {
        {"1.5e+3x", false, NumberText{"1.5", "+3", 6}},
        {".5E-12", false, NumberText{".5", "-12", 6}},
        {"5.e7", false, NumberText{"5.", "7", 4}},
        {"1.2.3", false, NumberText{"1.2", "", 3}},
        // A letter that does not begin a whole exponent is not part of the number.
        {"1e", false, NumberText{"1", "", 1}},
        {"1e+", false, NumberText{"1", "", 1}},
        {"1e-x", false, NumberText{"1", "", 1}},
        {"1p3", false, NumberText{"1", "", 1}},
        // In a hexadecimal number 'e' is a digit and 'p' the exponent's letter.
        {"1e.8P-2;", true, NumberText{"1e.8", "-2", 7}},
        {"Ap", true, NumberText{"A", "", 1}},
        {"fg", true, NumberText{"f", "", 1}},
        {"", false, std::nullopt},
        {".", false, std::nullopt},
        {".e5", false, std::nullopt},
        {"+1", false, std::nullopt},
        {"a", false, std::nullopt},
        {"g", true, std::nullopt},
    };
    for (const auto& [text, hex, expected] : cases) {
        SCOPED_TRACE(testing::Message() << text << (hex ? " (hex)" : ""));
        const std::optional<NumberText> number = ScanNumber(text, hex);
        ASSERT_EQ(number.has_value(), expected.has_value());
        if (number) {
            EXPECT_EQ(number->mantissa, expected->mantissa);
            EXPECT_EQ(number->exponent, expected->exponent);
            EXPECT_EQ(number->length, expected->length);
            // The parts are views into the text itself.
            EXPECT_EQ(number->mantissa.data(), text.data());
        }
    }
}

}  // namespace
