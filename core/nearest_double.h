#pragma once

#include <optional>
#include <string_view>

#include "core/number_text.h"

namespace core {

// The double nearest the number that `digits` spells, ties to the even one, as a correctly
// rounding strtod gives it: an infinity from the largest double plus half its last place on,
// zero from half the smallest subnormal down. `digits` is the number without sign: decimal
// digits with at most one point among them, then an optional exponent ("12.5e-3"); with `hex`,
// hexadecimal digits with at most one point, then an optional binary exponent, without the
// "0x" ("1.8p1"). Exact for a text of any length and any exponent. Text after the number is
// ignored; text without one gives nothing.
[[nodiscard]] std::optional<double> NearestDouble(std::string_view digits, bool hex);

// The same for a number already scanned.
[[nodiscard]] double NearestDouble(const NumberText& number, bool hex);

}  // namespace core
