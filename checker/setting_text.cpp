#include "checker/setting_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/setting_number.h"

namespace checker {

namespace {

// A positive number in decimal: its significant digits, the first not 0, and the power of ten
// of the first.
class Decimal {
public:
    // The exact value of `value`, finite and above 0: a float is a whole number times a power
    // of two, m * 2^t, which is m * 2^t exactly when t >= 0 and m * 5^-t / 10^-t when not.
    static Decimal Exact(float value) {
        int power = 0;
        const float fraction = std::frexp(value, &power);
        const auto whole = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
        int twos = power - 24;
        // Base 10^9, the lowest limb first.
        constexpr std::uint32_t base = 1000000000;
        std::vector<std::uint32_t> limbs{whole % base, whole / base};
        const auto multiply = [&](std::uint32_t factor) {
            std::uint64_t carry = 0;
            for (std::uint32_t& limb : limbs) {
                carry += std::uint64_t{limb} * factor;
                limb = static_cast<std::uint32_t>(carry % base);
                carry /= base;
            }
            for (; carry != 0; carry /= base) {
                limbs.push_back(static_cast<std::uint32_t>(carry % base));
            }
        };
        for (; twos > 0; twos -= std::min(twos, 30)) {
            multiply(std::uint32_t{1} << std::min(twos, 30));
        }
        for (int fives = -twos; fives > 0; fives -= std::min(fives, 13)) {
            std::uint32_t factor = 1;
            for (int i = std::min(fives, 13); i > 0; --i) {
                factor *= 5;
            }
            multiply(factor);
        }
        std::string text;
        for (std::uint32_t limb : limbs) {
            for (int i = 0; i < 9; ++i, limb /= 10) {
                text += static_cast<char>('0' + limb % 10);
            }
        }
        std::reverse(text.begin(), text.end());
        Decimal decimal;
        decimal.digits = text.substr(text.find_first_not_of('0'));
        decimal.exponent = static_cast<int>(decimal.digits.size()) - 1 + std::min(twos, 0);
        decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
        return decimal;
    }

    // Rounded to `count` significant digits, a half to the even neighbour.
    Decimal rounded(std::size_t count) const {
        if (digits.size() <= count) {
            return *this;
        }
        Decimal kept = *this;
        kept.digits.resize(count);
        const char first = digits[count];
        const bool half = first == '5' && digits.find_first_not_of('0', count + 1) == npos;
        const bool up = first > '5' || (first == '5' && !half) || (half && (digits[count - 1] & 1));
        return up ? kept.stepped(1) : kept;
    }

    // The number `step` (1 or -1) units away in the last of as many digits.
    Decimal stepped(int step) const {
        Decimal next = *this;
        std::string& d = next.digits;
        std::size_t at = d.size();
        while (at > 0 && d[at - 1] == (step > 0 ? '9' : '0')) {
            d[--at] = step > 0 ? '0' : '9';
        }
        if (at == 0) {
            // 9.99 up to 10.0
            d = "1" + d.substr(1);
            ++next.exponent;
            return next;
        }
        d[at - 1] = static_cast<char>(d[at - 1] + step);
        if (d[0] == '0') {
            // 1.00 down to 0.999
            d = d.substr(1) + "9";
            --next.exponent;
        }
        return next;
    }

    // In scientific notation: 1.25e+02.
    std::string scientific() const {
        const std::string shown = this->shown();
        const std::string power = std::to_string(std::abs(exponent));
        return shown.substr(0, 1) + (shown.size() > 1 ? "." : "") + shown.substr(1) +
               (exponent < 0 ? "e-" : "e+") + (power.size() < 2 ? "0" : "") + power;
    }

    // In the shorter of plain and scientific notation, plain when they are as long. `value` is
    // the float it stands for: a whole number in plain notation shows its exact digits.
    std::string text(float value) const {
        const std::string shown = this->shown();
        const auto count = static_cast<int>(shown.size());
        std::string plain;
        if (exponent < 0) {
            plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + shown;
        } else if (count <= exponent + 1) {
            const Decimal exact = Exact(value);
            plain = exact.digits;
            plain.resize(static_cast<std::size_t>(exponent + 1), '0');
        } else {
            plain = shown;
            plain.insert(static_cast<std::size_t>(exponent + 1), ".");
        }
        const std::string scientific = this->scientific();
        return plain.size() <= scientific.size() ? plain : scientific;
    }

private:
    static constexpr std::size_t npos = std::string::npos;

    // The digits without the 0s at their end.
    std::string shown() const { return digits.substr(0, digits.find_last_not_of('0') + 1); }

    std::string digits;
    int exponent = 0;
};

}  // namespace

std::string SettingText(float value) {
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) {
        return sign + "nan";
    }
    if (std::isinf(value)) {
        return sign + "inf";
    }
    if (value == 0.0f) {
        return sign + "0";
    }
    const float magnitude = std::fabs(value);
    const Decimal exact = Decimal::Exact(magnitude);
    const auto readsBack = [&](const Decimal& decimal) {
        return core::SettingNumber(decimal.scientific()) == magnitude;
    };
    for (std::size_t count = 1; count < 9; ++count) {
        const Decimal nearest = exact.rounded(count);
        if (readsBack(nearest)) {
            return sign + nearest.text(magnitude);
        }
        // Between two powers of two the floats below lie twice as close as those above, so the
        // nearest text can miss while the one on the value's other side reads back.
        for (const Decimal& other : {nearest.stepped(1), nearest.stepped(-1)}) {
            if (readsBack(other)) {
                return sign + other.text(magnitude);
            }
        }
    }
    return sign + exact.rounded(9).text(magnitude);
}

}  // namespace checker
