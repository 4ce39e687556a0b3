/*
 * Converts between UTF-8 and UTF-16 by decoding each sequence to a code point and encoding that
 * again. Malformed input turns into U+FFFD rather than failing, so both functions return a result
 * for any input.
 */
#include "pe/utf16_text.h"

#include <algorithm>

namespace pe {

namespace {

constexpr char32_t Replacement = 0xFFFD;

void Append(std::u16string& out, char32_t point) {
    // Surrogate pair: U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D and
    // the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (point >= 0x10000) {
        point -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (point >> 10));
        out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
        out += static_cast<char16_t>(point);
    }
}

void Append(std::string& out, char32_t point) {
    // Example: U+00E9 takes the two-byte form, 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // Length 0 marks a continuation byte or a lead byte of 0xF8 or above; neither can start a
        // character.
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x7F>>3 = 0x0F for three, 0x07
        // for four.
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & (0x7F >> length);
        std::size_t taken = 1;
        // Gathers continuation bytes until the sequence is complete, a byte is not 10xxxxxx, or
        // the input ends.
        while (length > 1 && taken < length && at + taken < utf8.size() &&
               (static_cast<unsigned char>(utf8[at + taken]) & 0xC0) == 0x80) {
            point = point << 6 | (static_cast<unsigned char>(utf8[at + taken]) & 0x3F);
            ++taken;
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters either.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Example: C0 80 decodes to 0, below the smallest 0x80 allowed for two bytes, so it is
        // overlong and replaced.
        const bool whole = length != 0 && taken == length && point >= smallest[length] &&
                           point <= 0x10FFFF && !(point >= 0xD800 && point < 0xE000);
        Append(out, whole ? point : Replacement);
        // A broken sequence is skipped by the bytes already taken, at least one. E2 82 41 gives a
        // single U+FFFD, and then 'A' is decoded from the next byte.
        at += whole ? length : std::max<std::size_t>(taken, 1);
    }
    return out;
}

std::string Utf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        const char16_t unit = utf16[at];
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D<<10 | 0x200) = U+1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 &&
            utf16[at + 1] < 0xE000) {
            Append(out, 0x10000 + ((unit - 0xD800) << 10 | (utf16[at + 1] - 0xDC00)));
            ++at;
        } else {
            // A lone high or low surrogate cannot be encoded in UTF-8, so it becomes U+FFFD.
            Append(out, unit >= 0xD800 && unit < 0xE000 ? Replacement : char32_t{unit});
        }
    }
    return out;
}

std::u16string_view TerminatedWide(const win::WCHAR* text) {
    // Scans up to the first zero unit, so `text` must point at zero-terminated text.
    return std::u16string_view(text);
}

}  // namespace pe
