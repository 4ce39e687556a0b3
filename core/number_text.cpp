#include "core/number_text.h"

#include "ini/ini_bytes.h"

namespace core {

namespace {

// How many bytes at the start of `text` are digits of the base or the first point.
std::size_t MantissaLength(std::string_view text, bool hex) {
    bool point = false;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
        } else if (!(hex ? ini::isHexDigit(c) : ini::isDecimalDigit(c))) {
            break;
        }
    }
    return at;
}

// The exponent's sign and digits when `text` begins with the letter and a complete exponent,
// else empty.
std::string_view ExponentOf(std::string_view text, char letter) {
    if (text.empty() || ini::lowerAscii(text.front()) != letter) {
        return {};
    }
    std::size_t end = 1;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    const std::size_t digits = end;
    while (end < text.size() && ini::isDecimalDigit(text[end])) {
        ++end;
    }
    return end == digits ? std::string_view() : text.substr(1, end - 1);
}

}  // namespace

std::optional<NumberText> ScanNumber(std::string_view text, bool hex) {
    const std::string_view mantissa = text.substr(0, MantissaLength(text, hex));
    if (mantissa.empty() || mantissa == ".") {
        return std::nullopt;
    }
    const std::string_view exponent = ExponentOf(text.substr(mantissa.size()), hex ? 'p' : 'e');
    return NumberText{mantissa, exponent,
                      mantissa.size() + (exponent.empty() ? 0 : exponent.size() + 1)};
}

}  // namespace core
