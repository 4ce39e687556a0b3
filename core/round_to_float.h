#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

// Rounds `value` once to a float as IEEE arithmetic does, giving an infinity of its sign for
// anything from FLT_MAX plus half its last place on: a plain conversion of such a value is
// undefined in C++.
template <typename Real>
float RoundToFloat(Real value) {
    if constexpr (std::is_same_v<Real, float>) {
        return value;
    } else {
        constexpr Real firstBeyondFloat = 0x1.ffffffp+127;
        // One compare on the way of every finite value in range, the only kind a tick sees.
        if (std::fabs(value) < firstBeyondFloat) [[likely]] {
            return static_cast<float>(value);
        }
        if (std::isnan(value)) {
            return static_cast<float>(value);
        }
        const float infinity = std::numeric_limits<float>::infinity();
        return value < 0 ? -infinity : infinity;
    }
}
