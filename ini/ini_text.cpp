/*
 * Applies the view-based byte rules to owned strings, in place.
 */
#include "ini/ini_text.h"

#include <string_view>

namespace ini {

void trim(std::string& text) {
    const std::string_view kept = trimmed(text);
    // `kept` points into `text`, so its offset from the start is the count of leading whitespace
    // bytes.
    const auto begin = static_cast<std::string::size_type>(kept.data() - text.data());
    // Cutting the tail first leaves `begin` unchanged for the head cut.
    text.erase(begin + kept.size());
    text.erase(0, begin);
}

void foldKey(std::string& name) {
    trim(name);
    for (char& byte : name) {
        byte = lowerAscii(byte);
    }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace ini
