#pragma once

#include <cmath>

// Whether two values of a setting are the same, a NaN the same as any NaN. Named here once: the
// test files of a program are compiled together, where a name each file defined for itself would
// clash.
inline bool SameValue(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}
