#pragma once

#include <cmath>

// Whether two settings hold the same value, a NaN being the same as any other NaN, which `==`
// never says. Named here once: the test files of a program are compiled together, where a name
// each file defined for itself would clash.
inline bool SameValue(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
