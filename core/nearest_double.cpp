#include "core/nearest_double.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "ini/ini_bytes.h"

namespace core {

// The number is taken as an integer times a power of its base, the integer made of its first
// significant digits; the quotient of two integers gives 64 bits of it and whether anything
// is left below them, which is all that rounding to a double needs. Integer arithmetic only,
// so the floating-point unit's precision and rounding settings change nothing.
namespace {

// Significant digits kept: a number halfway between two doubles, or a double itself, has at
// most 767 significant decimal digits, so past 800 only whether any further digit is nonzero
// can matter, and a single 1 digit after the kept ones stands for that. 16 hexadecimal digits
// hold at least 61 significant bits, past the 54 that rounding looks at.
constexpr std::int64_t KeptDecimalDigits = 800;
constexpr std::int64_t KeptHexDigits = 16;

// Beyond these, the value is past any double or below half the smallest: with L significant
// digits and exponent E, a decimal number lies in [10^(L-1+E), 10^(L+E)), a hexadecimal one
// with an L-bit integer in [2^(L-1+E), 2^(L+E)).
constexpr std::int64_t DecimalTooLarge = 310;   // 10^310 > 2^1024
constexpr std::int64_t DecimalTooSmall = -330;  // 10^-330 < 2^-1075
constexpr std::int64_t BinaryTooLarge = 1025;   // 2^1024 and up
constexpr std::int64_t BinaryTooSmall = -1076;  // below 2^-1076

// The largest integer the conversion holds: the kept decimal digits and the sticky one, or
// 5^(330 + 801) as the divisor of the smallest decimal number kept, shifted by 63 bits to give
// the quotient's width (log2 5 < 2.322, log2 10 < 3.322).
constexpr std::size_t LargestBits =
    std::max((KeptDecimalDigits + 1) * 3322 / 1000,
             (KeptDecimalDigits + 1 - DecimalTooSmall) * 2322 / 1000) +
    1 + 64;

// An unsigned integer of up to LargestBits bits, least significant word first.
class Natural {
public:
    explicit Natural(std::uint32_t value) {
        words[0] = value;
        used = value != 0 ? 1 : 0;
    }

    bool IsZero() const { return used == 0; }

    std::int64_t BitLength() const {
        return used == 0 ? 0
                         : 32 * static_cast<std::int64_t>(used) - std::countl_zero(words[used - 1]);
    }

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; i < used; ++i) {
            carry += static_cast<std::uint64_t>(words[i]) * factor;
            words[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) {
            words[used++] = static_cast<std::uint32_t>(carry);
        }
    }

    void MultiplyByPowerOf5(std::int64_t exponent) {
        constexpr std::uint32_t Five13 = 1220703125;  // the largest power of 5 in 32 bits
        for (; exponent >= 13; exponent -= 13) {
            MultiplyAdd(Five13, 0);
        }
        for (; exponent > 0; --exponent) {
            MultiplyAdd(5, 0);
        }
    }

    void ShiftLeft(std::int64_t bits) {
        if (used == 0 || bits == 0) {
            return;
        }
        const auto wordShift = static_cast<std::size_t>(bits / 32);
        const auto bitShift = static_cast<unsigned>(bits % 32);
        std::size_t top = used + wordShift;
        words[top] = 0;
        for (std::size_t i = used; i-- > 0;) {
            const std::uint64_t wide = static_cast<std::uint64_t>(words[i]) << bitShift;
            words[i + wordShift + 1] |= static_cast<std::uint32_t>(wide >> 32);
            words[i + wordShift] = static_cast<std::uint32_t>(wide);
        }
        std::fill_n(words.begin(), wordShift, 0u);
        used = top + 1;
        Trim();
    }

    void ShiftRightOne() {
        for (std::size_t i = 0; i < used; ++i) {
            words[i] = (words[i] >> 1) | (i + 1 < used ? words[i + 1] << 31 : 0);
        }
        Trim();
    }

    bool NotBelow(const Natural& other) const {
        if (used != other.used) {
            return used > other.used;
        }
        for (std::size_t i = used; i-- > 0;) {
            if (words[i] != other.words[i]) {
                return words[i] > other.words[i];
            }
        }
        return true;
    }

    // For a value not below `other`.
    void Subtract(const Natural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < used; ++i) {
            const std::int64_t difference = static_cast<std::int64_t>(words[i]) -
                                            (i < other.used ? other.words[i] : 0) - borrow;
            words[i] = static_cast<std::uint32_t>(difference);
            borrow = difference < 0 ? 1 : 0;
        }
        Trim();
    }

private:
    void Trim() {
        while (used != 0 && words[used - 1] == 0) {
            --used;
        }
    }

    std::array<std::uint32_t, (LargestBits + 31) / 32 + 2> words{};
    std::size_t used;
};

// numerator / denominator = (bits + fraction) * 2^exponent, with 2^62 < bits < 2^64 and
// `inexact` when the fraction is not zero.
struct Quotient {
    std::uint64_t bits;
    bool inexact;
    std::int64_t exponent;
};

Quotient Divide(Natural numerator, Natural denominator) {
    const std::int64_t scale = 63 - (numerator.BitLength() - denominator.BitLength());
    if (scale > 0) {
        numerator.ShiftLeft(scale);
    } else {
        denominator.ShiftLeft(-scale);
    }
    denominator.ShiftLeft(63);
    std::uint64_t bits = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (numerator.NotBelow(denominator)) {
            numerator.Subtract(denominator);
            bits |= std::uint64_t{1} << bit;
        }
        denominator.ShiftRightOne();
    }
    return {bits, !numerator.IsZero(), -scale};
}

// The double nearest `value`, ties to even, subnormal below 2^-1022.
double Round(const Quotient& value) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::int64_t leading = value.exponent + 63 - std::countl_zero(value.bits);
    if (leading > 1023) {
        return infinity;
    }
    // The place of the result's last bit, and how many bits of the quotient lie below it
    // (at least 10, as the quotient has 63 bits or more).
    const std::int64_t last = std::max<std::int64_t>(leading - 52, -1074);
    const std::int64_t below = last - value.exponent;
    if (below > 64) {
        return 0.0;  // under half the smallest subnormal, as the quotient is under 2^64
    }
    std::uint64_t kept = below == 64 ? 0 : value.bits >> below;
    const std::uint64_t rest =
        below == 64 ? value.bits : value.bits & ((std::uint64_t{1} << below) - 1);
    const std::uint64_t half = std::uint64_t{1} << (below - 1);
    if (rest > half || (rest == half && (value.inexact || (kept & 1) != 0))) {
        ++kept;
    }
    // A normal number's leading bit carries into its exponent field, and a carry out of the
    // top of the significand, or out of a subnormal's, lands where the next exponent's does.
    const std::uint64_t encoded = (static_cast<std::uint64_t>(last + 1074) << 52) + kept;
    if (encoded >= std::bit_cast<std::uint64_t>(infinity)) {
        return infinity;
    }
    return std::bit_cast<double>(encoded);
}

int DigitValue(char c) {
    if (ini::isDecimalDigit(c)) {
        return c - '0';
    }
    return ini::lowerAscii(c) - 'a' + 10;
}

// The integer of the number's first `kept` significant digits and a 1 digit after them when a
// later one is not zero, and the power of the base that multiplies it.
struct Scaled {
    Natural digits;
    std::int64_t count;     // significant digits in `digits`
    std::int64_t exponent;  // in digits of the base
};

Scaled ScaledMantissa(std::string_view mantissa, std::uint32_t base, std::int64_t kept) {
    Scaled scaled{Natural(0), 0, 0};
    bool point = false;
    bool nonzeroDropped = false;
    for (const char c : mantissa) {
        if (c == '.') {
            point = true;
            continue;
        }
        const int digit = DigitValue(c);
        if (scaled.count == 0 && digit == 0) {
            scaled.exponent -= point ? 1 : 0;
        } else if (scaled.count < kept) {
            scaled.digits.MultiplyAdd(base, static_cast<std::uint32_t>(digit));
            ++scaled.count;
            scaled.exponent -= point ? 1 : 0;
        } else {
            nonzeroDropped |= digit != 0;
            scaled.exponent += point ? 0 : 1;
        }
    }
    if (nonzeroDropped) {
        scaled.digits.MultiplyAdd(base, 1);
        ++scaled.count;
        --scaled.exponent;
    }
    return scaled;
}

// The exponent's value, held within `bound` of zero: beyond it no mantissa of this text could
// bring the number back into range, so the sign alone decides.
std::int64_t ExponentValue(std::string_view exponent, std::int64_t bound) {
    const bool negative = exponent.starts_with('-');
    if (negative || exponent.starts_with('+')) {
        exponent.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (const char c : exponent) {
        value = std::min(value * 10 + (c - '0'), bound);
    }
    return negative ? -value : value;
}

}  // namespace

double NearestDouble(const NumberText& number, bool hex) {
    const std::int64_t bound = static_cast<std::int64_t>(number.length) * 4 + 4096;
    if (hex) {
        Scaled scaled = ScaledMantissa(number.mantissa, 16, KeptHexDigits);
        if (scaled.digits.IsZero()) {
            return 0.0;
        }
        const std::int64_t exponent = scaled.exponent * 4 + ExponentValue(number.exponent, bound);
        const std::int64_t size = scaled.digits.BitLength() + exponent;
        if (size > BinaryTooLarge) {
            return std::numeric_limits<double>::infinity();
        }
        if (size < BinaryTooSmall) {
            return 0.0;
        }
        Quotient quotient = Divide(scaled.digits, Natural(1));
        quotient.exponent += exponent;
        return Round(quotient);
    }
    Scaled scaled = ScaledMantissa(number.mantissa, 10, KeptDecimalDigits);
    if (scaled.digits.IsZero()) {
        return 0.0;
    }
    const std::int64_t exponent = scaled.exponent + ExponentValue(number.exponent, bound);
    if (scaled.count + exponent > DecimalTooLarge) {
        return std::numeric_limits<double>::infinity();
    }
    if (scaled.count + exponent < DecimalTooSmall) {
        return 0.0;
    }
    // digits * 10^exponent = digits * 5^exponent / 1 * 2^exponent, or digits / 5^-exponent *
    // 2^exponent.
    Natural denominator(1);
    if (exponent >= 0) {
        scaled.digits.MultiplyByPowerOf5(exponent);
    } else {
        denominator.MultiplyByPowerOf5(-exponent);
    }
    Quotient quotient = Divide(scaled.digits, denominator);
    quotient.exponent += exponent;
    return Round(quotient);
}

std::optional<double> NearestDouble(std::string_view digits, bool hex) {
    const std::optional<NumberText> number = ScanNumber(digits, hex);
    if (!number) {
        return std::nullopt;
    }
    return NearestDouble(*number, hex);
}

}  // namespace core
