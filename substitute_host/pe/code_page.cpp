#include "pe/code_page.h"

#include <algorithm>
#include <iterator>

namespace pe {

namespace {

// 0x80 to 0x9F; the five bytes the code page leaves undefined stand for the control
// characters of the same value, as Windows converts them.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::u16string FromAnsi(std::string_view text) {
    std::u16string wide;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        wide += byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t{byte};
    }
    return wide;
}

std::string ToAnsi(std::u16string_view text, bool& lossy) {
    std::string narrow;
    for (const char16_t unit : text) {
        const auto* const high = std::find(std::begin(HighControls), std::end(HighControls), unit);
        if (high != std::end(HighControls)) {
            narrow += static_cast<char>(0x80 + (high - std::begin(HighControls)));
        } else if (unit < 0x100 && !(unit >= 0x80 && unit < 0xA0)) {
            narrow += static_cast<char>(unit);
        } else {
            narrow += '?';
            lossy = true;
        }
    }
    return narrow;
}

}  // namespace pe
