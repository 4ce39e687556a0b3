#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace checker {

// `parts` one after another, as one string. The checker's sentences are built of many parts:
// written as one call each, rather than a chain of `+` whose every step allocates a string and
// gives its caller the code to free it, they take a fraction of the program's size.
std::string Concat(std::initializer_list<std::string_view> parts);

}  // namespace checker
