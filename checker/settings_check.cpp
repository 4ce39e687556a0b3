#include "checker/settings_check.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "core/setting_number.h"
#include "core/settings_file.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimmedEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// What a value of each troublesome kind does to the camera, for one setting.
struct Effects {
    const char* infinite;
    const char* negativeInfinite;
    const char* notANumber;
    const char* negative;
};

// "1,5" meant 1.5: the number's text, a point, and the digits after the comma.
std::string WithDecimalPoint(std::string_view number, std::string_view rest) {
    std::size_t digits = 1;
    while (digits < rest.size() && IsDigit(rest[digits])) {
        ++digits;
    }
    return std::string(number) + "." + std::string(rest.substr(1, digits - 1));
}

SettingCheck CheckSetting(const IniSection& section, const std::string& key,
                          const Effects& effects) {
    SettingCheck check;
    check.key = key;
    if (!section.contains(key)) {
        check.warnings.push_back(key + " is not set: the plug-in uses 0.");
        return check;
    }
    const std::string text = section.get(key);
    const SettingNumberReading reading = ReadSettingNumber(text);
    check.value = reading.value;
    const std::string quoted = key + " = \"" + text + "\"";
    if (reading.length == 0) {
        check.warnings.push_back(quoted + " is not a number: the plug-in uses 0.");
        return check;
    }
    const std::string_view rest = TrimmedEnd(std::string_view(text).substr(reading.length));
    if (!rest.empty()) {
        std::string warning = quoted + " is read as " + SettingText(reading.value) +
                              ": the text after the number (\"" + std::string(rest) +
                              "\") is ignored.";
        if (rest.size() > 1 && rest[0] == ',' && IsDigit(rest[1])) {
            const std::string_view number = std::string_view(text).substr(0, reading.length);
            warning += " The decimal separator is a point: write " +
                       WithDecimalPoint(number.substr(number.find_first_not_of(" \t")), rest) + ".";
        }
        check.warnings.push_back(warning);
    }
    if (std::isnan(reading.value)) {
        check.warnings.push_back(quoted + " is NaN, not a number: " + effects.notANumber);
    } else if (std::isinf(reading.value)) {
        check.warnings.push_back(
            quoted + " is infinite, beyond the largest number a setting " +
            "holds: " + (reading.value > 0 ? effects.infinite : effects.negativeInfinite));
    } else if (reading.value < 0.0f) {
        check.warnings.push_back(quoted + " is negative: " + effects.negative);
    }
    return check;
}

}  // namespace

SettingsCheck CheckSettingsFile(const std::string& path) {
    const SettingsFile file = ReadSettingsFile(path);
    const Effects intensity{
        "every shake is asked at an infinite strength, which the game was not made for.",
        "every shake is asked at an infinite strength, which the game was not made for.",
        "every shake is asked at a strength that is not a number, which the game was not made "
        "for.",
        "the camera is asked to shake at a negative strength, which the game was not made for."};
    const Effects required{
        "no speed is above it, so the camera never shakes.",
        "every speed is above it, so the camera shakes even when the vehicle stands still.",
        "no speed compares above it, so the camera never shakes.",
        "every speed is above it, so the camera shakes even when the vehicle stands still."};
    return {file.read, CheckSetting(file.main, ShakeIntensityKey, intensity),
            CheckSetting(file.main, RequiredSpeedKey, required)};
}

std::string SettingText(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}
