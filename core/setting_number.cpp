#include "core/setting_number.h"

#include <cstddef>
#include <limits>
#include <string_view>

#include "core/nearest_double.h"
#include "core/round_to_float.h"
#include "ini/IniBytes.h"

namespace {

// Whether `text` starts with `word` (lower case), ignoring case.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowerAscii(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The digits of `text` from `at` on that `isDigit` accepts, with at most one point among them.
struct Mantissa {
    std::size_t end;
    bool anyDigit;
};

template <typename IsDigitOf>
Mantissa ScanMantissa(std::string_view text, std::size_t at, IsDigitOf isDigit) {
    bool anyDigit = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        if (isDigit(text[at])) {
            anyDigit = true;
        } else if (text[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return {at, anyDigit};
}

// The end of an exponent (the letter, an optional sign, at least one decimal digit) starting at
// `at`; `at` itself when there is none, as the number then ends before the letter.
std::size_t ScanExponent(std::string_view text, std::size_t at, char letter) {
    if (at >= text.size() || lowerAscii(text[at]) != letter) {
        return at;
    }
    std::size_t digits = at + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
        ++digits;
    }
    if (digits >= text.size() || !isDecimalDigit(text[digits])) {
        return at;
    }
    while (digits < text.size() && isDecimalDigit(text[digits])) {
        ++digits;
    }
    return digits;
}

// The end of "(n-char-sequence)" after a "nan" at `at`, or `at` when there is none.
std::size_t ScanNanPayload(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '(') {
        return at;
    }
    for (std::size_t end = at + 1; end < text.size(); ++end) {
        const char c = text[end];
        if (c == ')') {
            return end + 1;
        }
        if (!isDecimalDigit(c) && !(lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z') && c != '_') {
            break;
        }
    }
    return at;
}

struct AtofReading {
    double value;
    std::size_t length;
};

// The value of the longest start of `text` that is a number as strtod reads it in the "C"
// locale, and that start's length: the subject sequence is found here, with at most one sign,
// and only its own text is converted.
AtofReading CLocaleAtof(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isIniSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::string_view rest = text.substr(at);
    double magnitude = 0.0;
    std::size_t taken = 0;
    if (rest.size() > 1 && rest[0] == '0' && lowerAscii(rest[1]) == 'x') {
        const Mantissa digits = ScanMantissa(rest, 2, isHexDigit);
        // "0x" without a hexadecimal digit after it is the number 0 followed by other text.
        taken = 1;
        if (digits.anyDigit) {
            taken = ScanExponent(rest, digits.end, 'p');
            magnitude = NearestDouble(rest.substr(2, taken - 2), true);
        }
    } else if (const Mantissa digits = ScanMantissa(rest, 0, isDecimalDigit); digits.anyDigit) {
        taken = ScanExponent(rest, digits.end, 'e');
        magnitude = NearestDouble(rest.substr(0, taken), false);
    } else if (StartsWithWord(rest, "inf")) {
        taken = StartsWithWord(rest, "infinity") ? 8 : 3;
        magnitude = std::numeric_limits<double>::infinity();
    } else if (StartsWithWord(rest, "nan")) {
        taken = ScanNanPayload(rest, 3);
        magnitude = std::numeric_limits<double>::quiet_NaN();
    } else {
        return {0.0, 0};  // no number at all: a sign alone does not make a negative zero
    }
    return {negative ? -magnitude : magnitude, at + taken};
}

}  // namespace

SettingNumberReading ReadSettingNumber(const std::string& text) {
    const AtofReading reading = CLocaleAtof(text);
    return {RoundToFloat(reading.value), reading.length};
}

float SettingNumber(const std::string& text) {
    return ReadSettingNumber(text).value;
}
