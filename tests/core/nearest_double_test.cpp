/*
 * Checks NearestDouble, which reads decimal text, or hexadecimal text when its flag is set, and
 * gives the nearest double, or nothing when the text does not start with a number. ExactDecimal
 * writes binary values out as exact decimal text, so halfway points and their near neighbours are
 * built without binary arithmetic. The tests cover ties around one, 0.1, the subnormals and the
 * smallest normal, points and exponents in any place, long digit runs, huge exponents, overflow
 * and underflow.
 */
#include "core/nearest_double.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using core::NearestDouble;

namespace {

constexpr double doubleInfinity = std::numeric_limits<double>::infinity();

// The exact decimal text of significand * 2^exponent for exponent <= 0: the integer
// significand * 5^-exponent with the point -exponent digits from its end, worked out digit by
// digit in decimal, apart from the binary arithmetic under test.
std::string ExactDecimal(std::uint64_t significand, int exponent) {
    std::vector<int> digits;  // least significant first
    // A zero significand leaves no digits; the padding below supplies them.
    for (; significand != 0; significand /= 10) {
        digits.push_back(static_cast<int>(significand % 10));
    }
    // significand × 2^exponent equals significand × 5^-exponent / 10^-exponent, so each pass
    // multiplies the decimal digits by 5 once.
    for (int i = 0; i < -exponent; ++i) {
        int carry = 0;
        for (int& digit : digits) {
            // A product is at most 9 × 5 + 4 = 49, so the carry stays below 5.
            const int product = digit * 5 + carry;
            digit = product % 10;
            carry = product / 10;
        }
        for (; carry != 0; carry /= 10) {
            digits.push_back(carry % 10);
        }
    }
    const auto fraction = static_cast<std::size_t>(-exponent);
    // At least one digit goes before the point: 1 with exponent -1 gives the digit 5 plus a padded
    // 0, read out as "0.5".
    digits.resize(std::max(digits.size(), fraction + 1), 0);
    std::string text;
    for (std::size_t i = digits.size(); i-- > 0;) {
        text += static_cast<char>('0' + digits[i]);
        // The point goes after the digit at index fraction, leaving fraction digits after it; with
        // exponent 0 there is no point.
        if (i == fraction && i != 0) {
            text += '.';
        }
    }
    return text;
}

// Around a few doubles whose neighbours are hard to tell apart: the double itself, the point
// halfway to the next one up (which goes to the one with the even significand), a hair below
// that point (its last digit one less) and a hair above it (a 1 after 900 zeros, beyond the
// digits a conversion could look at one by one).
TEST(NearestDoubleTest, RoundsExactlyHalfwayToEvenAndAHairAwayToTheNearer) {
    struct Case {
        std::string name;
        std::uint64_t significand;  // of the lower double, with its binary exponent
        int exponent;
        double lower;
        double upper;
    };
    const Case cases[] = {
        {"one (even)", 1ull << 52, -52, 1.0, 0x1.0000000000001p0},
        {"one and a place (odd)", (1ull << 52) + 1, -52, 0x1.0000000000001p0, 0x1.0000000000002p0},
        {"0.1's neighbours", 0x1999999999999a, -56, 0.1, 0x1.999999999999bp-4},
        {"smallest subnormal and zero", 0, -1074, 0.0, 0x1p-1074},
        {"smallest subnormal (odd)", 1, -1074, 0x1p-1074, 0x1p-1073},
        {"largest subnormal (odd), smallest normal", (1ull << 52) - 1, -1074,
         0x0.fffffffffffffp-1022, 0x1p-1022},
        {"subnormals (even)", 2, -1074, 0x1p-1073, 0x1.8p-1073},
        {"smallest normal (even)", 1ull << 52, -1074, 0x1p-1022, 0x1.0000000000001p-1022},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string exact = ExactDecimal(c.significand, c.exponent);
        // (2s + 1) × 2^(e - 1) lies midway between s × 2^e and (s + 1) × 2^e, for example 1 +
        // 2^-53 for one.
        const std::string halfway = ExactDecimal(c.significand * 2 + 1, c.exponent - 1);
        std::string below = halfway;
        --below.back();  // a halfway point between doubles always ends in 5
        // The trailing 1 puts the value above the tie, so it rounds up whatever the parity.
        const std::string above = halfway + std::string(900, '0') + "1";
        const bool evenLower = c.significand % 2 == 0;
        EXPECT_EQ(NearestDouble(exact, false), c.lower);
        EXPECT_EQ(NearestDouble(halfway, false), evenLower ? c.lower : c.upper);
        EXPECT_EQ(NearestDouble(below, false), c.lower);
        EXPECT_EQ(NearestDouble(above, false), c.upper);
        // Zeros after a tie leave it a tie.
        EXPECT_EQ(NearestDouble(halfway + std::string(900, '0'), false),
                  evenLower ? c.lower : c.upper);
    }
}

TEST(NearestDoubleTest, ReadsDecimalNumbersWhereverThePointAndExponentPutThem) {
    struct Case {
        std::string text;
        double value;
    };
    // 9007199254740993 is 2^53 + 1, a tie that goes to even 2^53, while 9007199254740995 goes up
    // to 2^53 + 4; a tiny fraction breaks the first tie upward. The two e-324 texts sit just above
    // and just below half the smallest subnormal, and the padded zeros cancel against their
    // exponents to give 1.
    const Case cases[] = {
        {"0", 0.0},
        {"000.000e5", 0.0},
        {"1", 1.0},
        {"12.5e-1", 1.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"0.00125e3", 1.25},
        {"1e22", 1e22},
        {"1e23", 0x1.52d02c7e14af6p76},
        {"9007199254740993", 0x1p53},
        {"9007199254740995", 0x1.0000000000002p53},
        {"9007199254740993.000000000000000000001", 0x1.0000000000001p53},
        {"17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
         "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
         "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
         "168738177180919299881250404026184124858368",
         0x1.fffffffffffffp1023},
        {"17976931348623159e292", doubleInfinity},
        {"17976931348623157e292", 0x1.fffffffffffffp1023},
        {"1e308", 1e308},
        {"1e309", doubleInfinity},
        {"2.4703282292062328e-324", 0x1p-1074},
        {"2.4703282292062327e-324", 0.0},
        {"4.9406564584124654e-324", 0x1p-1074},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"2.2250738585072012e-308", 0x1p-1022},
        {"1e-400", 0.0},
        {"0." + std::string(5000, '0') + "1e5001", 1.0},
        {"1" + std::string(5000, '0') + "e-5000", 1.0},
        {"1e99999999999999999999999", doubleInfinity},
        {"1e-99999999999999999999999", 0.0},
    };
    for (const auto& [text, value] : cases) {
        // Only the first 60 characters are traced, since some texts run to thousands.
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(NearestDouble(text, false), value);
    }
}

TEST(NearestDoubleTest, ReadsHexadecimalNumbersToTheBit) {
    struct Case {
        std::string text;
        double value;
    };
    // 1.00000000000008 is 1 + 2^-53, a tie that goes to even 1, and 1.00000000000018 is a tie that
    // goes up to 1 + 2^-51. 1p-1075 is half the smallest subnormal and goes to 0, and
    // 1.fffffffffffff8p1023 ties toward 2^1024 and so overflows. A 1 after 401 zero hex digits is
    // 2^-1608, and times 2^1700 that gives 2^92.
    const Case cases[] = {
        {"1", 1.0},
        {"A.8", 10.5},
        {"a.8p-1", 5.25},
        {".8", 0.5},
        {"1.8p1", 3.0},
        {"1.00000000000008p0", 1.0},  // halfway, to even
        {"1.00000000000018p0", 0x1.0000000000002p0},
        {"1.000000000000080000000000000001p0", 0x1.0000000000001p0},
        {"1.00000000000007ffffffffffffffp0", 1.0},
        {"0.0000000000001p-1022", 0x1p-1074},
        {"1p-1075", 0.0},
        {"1.000001p-1075", 0x1p-1074},
        {"3p-1076", 0x1p-1074},
        {"1.fffffffffffffp1023", 0x1.fffffffffffffp1023},
        {"1.fffffffffffff7ffp1023", 0x1.fffffffffffffp1023},
        {"1.fffffffffffff8p1023", doubleInfinity},
        {"0.0" + std::string(400, '0') + "1p1700", 0x1p92},
        {"1p99999999999999999999", doubleInfinity},
        {"0p99999999999999999999", 0.0},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(NearestDouble(text, true), value);
    }
}

}  // namespace

TEST(NearestDoubleTest, TextThatDoesNotStartWithANumberGivesNothing) {
    for (const auto& [text, hex] : {std::pair{"", false}, std::pair{".", false},
                                    std::pair{"e5", false}, std::pair{".p1", true}}) {
        SCOPED_TRACE(text);
        // Empty text, a lone point, an exponent with no digits before it, and a hexadecimal point
        // with no digits all give nothing.
        EXPECT_FALSE(NearestDouble(text, hex));
    }
}
