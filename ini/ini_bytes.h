#pragma once

#include <string_view>

namespace ini {

// The byte rules of settings text, for the INI reader, the number reading and the checker alike.
// Text is never decoded: every byte of 0x80 and above is a byte like any other, and no locale is
// consulted, so the rules hold whatever locale the host has set.

// The six whitespace bytes: space, tab, LF, VT, FF, CR (those of C's isspace in the "C" locale).
constexpr bool isIniSpace(char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

constexpr bool isDecimalDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

constexpr bool isHexDigit(char byte) {
    return isDecimalDigit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// 'A'..'Z' lowered; every other byte as it is.
constexpr char lowerAscii(char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

// `text` without the whitespace bytes at its end and at its start.
constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isIniSpace(text.back())) {
        text.remove_suffix(1);
    }
    while (!text.empty() && isIniSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace ini
