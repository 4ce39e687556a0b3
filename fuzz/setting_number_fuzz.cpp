// ReadSettingNumber on any text against the C library's own strtod in the "C" locale, converted
// to float as assigning atof's result does: the same value, the same sign of a zero and the
// same infinity, and the same length read. NaN matches NaN whatever its sign and payload.
// Under it, NearestDouble on the digits strtod took gives strtod's double to the bit.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/nearest_double.h"
#include "core/setting_number.h"

using core::NearestDouble;
using core::ReadSettingNumber;
using core::SettingNumberReading;

namespace {

// The float nearest `value`, with an infinity from FLT_MAX plus half its last place on, where
// the plain conversion is undefined.
float ToFloatAsAssigned(double value) {
    if (std::isfinite(value) && std::fabs(value) >= 0x1.ffffffp+127) {
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    }
    return static_cast<float>(value);
}

// The magnitude strtod read as `value` from `taken`, when that was a decimal or hexadecimal
// number (not an infinity or NaN by name), read again by NearestDouble from its digits alone.
void CheckNearestDouble(std::string_view taken, double value) {
    while (!taken.empty() &&
           (taken.front() == ' ' || (taken.front() >= '\t' && taken.front() <= '\r'))) {
        taken.remove_prefix(1);
    }
    if (!taken.empty() && (taken.front() == '-' || taken.front() == '+')) {
        taken.remove_prefix(1);
    }
    if (taken.empty() ||
        !((taken.front() >= '0' && taken.front() <= '9') || taken.front() == '.')) {
        return;
    }
    const bool hex = taken.size() > 2 && taken[0] == '0' && (taken[1] == 'x' || taken[1] == 'X');
    const std::optional<double> read = NearestDouble(hex ? taken.substr(2) : taken, hex);
    if (!read ||
        std::bit_cast<std::uint64_t>(*read) != std::bit_cast<std::uint64_t>(std::fabs(value))) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // No locale is ever set in this program, so the C library reads numbers as "C" does.
    char* end = nullptr;
    const double strtodValue = std::strtod(text.c_str(), &end);
    CheckNearestDouble(std::string_view(text.c_str(), static_cast<std::size_t>(end - text.c_str())),
                       strtodValue);
    const float expected = ToFloatAsAssigned(strtodValue);
    const std::optional<SettingNumberReading> reading = ReadSettingNumber(text);
    if ((reading ? reading->length : 0) != static_cast<std::size_t>(end - text.c_str())) {
        std::abort();
    }
    const float read = reading ? reading->value : 0.0f;
    if (std::isnan(expected) && std::isnan(read)) {
        return 0;
    }
    if (!(read == expected) || std::signbit(read) != std::signbit(expected)) {
        std::abort();
    }
    return 0;
}
