#pragma once

#include <cmath>
#include <limits>

namespace core {

// Rounds `value` once to a float as IEEE arithmetic does, giving an infinity of its sign for
// anything from FLT_MAX plus half its last place on: a plain conversion of such a value is
// undefined in C++.
inline float RoundToFloat(double value) {
    constexpr double firstBeyondFloat = 0x1.ffffffp+127;
    if (std::fabs(value) < firstBeyondFloat || std::isnan(value)) {
        return static_cast<float>(value);
    }
    const float infinity = std::numeric_limits<float>::infinity();
    return value < 0 ? -infinity : infinity;
}

}  // namespace core
