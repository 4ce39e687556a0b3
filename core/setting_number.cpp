#include "core/setting_number.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "core/nearest_double.h"
#include "core/number_text.h"
#include "core/round_to_float.h"
#include "ini/ini_bytes.h"

namespace core {

namespace {

// Whether `text` starts with `word` (lower case), ignoring case.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (ini::lowerAscii(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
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
        if (!ini::isDecimalDigit(c) && !(ini::lowerAscii(c) >= 'a' && ini::lowerAscii(c) <= 'z') &&
            c != '_') {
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
// and only its own text is converted. Nothing when the text does not start with a number.
std::optional<AtofReading> CLocaleAtof(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && ini::isIniSpace(text[at])) {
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
    if (rest.size() > 1 && rest[0] == '0' && ini::lowerAscii(rest[1]) == 'x') {
        // "0x" without a hexadecimal digit after it is the number 0 followed by other text.
        taken = 1;
        if (const std::optional<NumberText> number = ScanNumber(rest.substr(2), true)) {
            taken = 2 + number->length;
            magnitude = NearestDouble(*number, true);
        }
    } else if (const std::optional<NumberText> number = ScanNumber(rest, false)) {
        taken = number->length;
        magnitude = NearestDouble(*number, false);
    } else if (StartsWithWord(rest, "inf")) {
        taken = StartsWithWord(rest, "infinity") ? 8 : 3;
        magnitude = std::numeric_limits<double>::infinity();
    } else if (StartsWithWord(rest, "nan")) {
        taken = ScanNanPayload(rest, 3);
        magnitude = std::numeric_limits<double>::quiet_NaN();
    } else {
        return std::nullopt;  // a sign alone does not make a negative zero either
    }
    return AtofReading{negative ? -magnitude : magnitude, at + taken};
}

}  // namespace

std::optional<SettingNumberReading> ReadSettingNumber(const std::string& text) {
    const std::optional<AtofReading> reading = CLocaleAtof(text);
    if (!reading) {
        return std::nullopt;
    }
    return SettingNumberReading{RoundToFloat(reading->value), reading->length};
}

float SettingNumber(const std::string& text) {
    const std::optional<SettingNumberReading> reading = ReadSettingNumber(text);
    return reading ? reading->value : 0.0f;
}

}  // namespace core
