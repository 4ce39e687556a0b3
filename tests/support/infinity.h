#pragma once

#include <limits>

// Positive infinity as a setting holds it, for the tests of numbers. Named here once: the test
// files of a program are compiled together, where a name each file defined for itself would
// clash.
inline constexpr float infinity = std::numeric_limits<float>::infinity();
