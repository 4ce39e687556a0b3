/*
 * Tells whether two paths name the same file by comparing their full paths after lowering their
 * ASCII letters.
 */
#include "checker/same_path.h"

#include <algorithm>

#include "checker/system_services.h"
#include "ini/ini_bytes.h"

namespace checker {

bool SamePath(const std::string& a, const std::string& b) {
    std::string full[] = {FullPath(a), FullPath(b)};
    for (std::string& text : full) {
        // Only ASCII letters are folded, so non-ASCII letters that differ in case still compare
        // unequal.
        std::transform(text.begin(), text.end(), text.begin(), ini::lowerAscii);
    }
    return full[0] == full[1];
}

}  // namespace checker
