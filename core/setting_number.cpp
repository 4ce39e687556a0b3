#include "core/setting_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "core/round_to_float.h"

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// from_chars reports a magnitude beyond double's range without a value; atof gives an
// infinity for one too large and zero for one too small. The leading digit's place plus the
// exponent tells which.
bool BeyondLargest(std::string_view number, bool hex) {
    const auto exponentAt = number.find_first_of(hex ? "pP" : "eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = number.substr(exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        for (const char digit : digits) {
            exponent = std::min(exponent * 10 + (digit - '0'), 1L << 24);
        }
        exponent = negative ? -exponent : exponent;
    }
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    const auto lead = std::min(mantissa.find_first_not_of("0."), mantissa.size());
    const long place =
        lead < point ? static_cast<long>(point - lead) : -static_cast<long>(lead - point);
    return exponent + place * (hex ? 4 : 1) > 0;
}

struct AtofReading {
    double value;
    std::size_t length;
};

AtofReading CLocaleAtof(std::string_view text) {
    const std::size_t size = text.size();
    while (!text.empty() && IsCSpace(text.front())) {
        text.remove_prefix(1);
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view number = hex ? text.substr(2) : text;
    const std::size_t before = size - number.size();

    double value = 0.0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), value,
                        hex ? std::chars_format::hex : std::chars_format::general);
    std::size_t length = before + static_cast<std::size_t>(end - number.data());
    if (error == std::errc::result_out_of_range) {
        const std::string_view matched(number.data(),
                                       static_cast<std::size_t>(end - number.data()));
        value = BeyondLargest(matched, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{}) {
        // No number, or "0x" without hexadecimal digits: atof reads the "0".
        value = 0.0;
        length = hex ? before - 1 : 0;
    }
    return {negative ? -value : value, length};
}

}  // namespace

SettingNumberReading ReadSettingNumber(const std::string& text) {
    const AtofReading reading = CLocaleAtof(text);
    return {RoundToFloat(reading.value), reading.length};
}

float SettingNumber(const std::string& text) {
    return ReadSettingNumber(text).value;
}
