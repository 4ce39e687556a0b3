#pragma once

#include <string>

namespace checker {

// Whether the two paths name the same file, as far as their full paths tell: letters of
// either case alike, as Windows has them.
bool SamePath(const std::string& a, const std::string& b);

}  // namespace checker
