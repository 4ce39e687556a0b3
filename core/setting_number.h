#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace core {

// The number at the start of a setting's text, as C's atof reads it in the "C" locale, whatever
// locale the host has set and on every platform alike: leading whitespace, a sign, then a
// decimal number with optional exponent, a hexadecimal one ("0x1.8p1"), "inf", "infinity" or
// "nan" (any case). Text after the number is ignored; text without one gives 0. A number
// beyond the float range becomes an infinity of its sign.
[[nodiscard]] float SettingNumber(const std::string& text);

// A setting's text as SettingNumber reads it, with how far the number went: `length` counts the
// characters it took (leading whitespace and sign included); what follows them is what the
// reading ignores. Nothing when the text does not begin with a number, which SettingNumber
// reads as 0.
struct SettingNumberReading {
    float value;
    std::size_t length;
};
[[nodiscard]] std::optional<SettingNumberReading> ReadSettingNumber(const std::string& text);

}  // namespace core
