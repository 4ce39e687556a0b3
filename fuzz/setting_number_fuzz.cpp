// ReadSettingNumber on any text against the C library's own strtod in the "C" locale, converted
// to float as assigning atof's result does: the same value, the same sign of a zero and the
// same infinity, and the same length read. NaN matches NaN whatever its sign and payload.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/setting_number.h"

namespace {

// The float nearest `value`, with an infinity from FLT_MAX plus half its last place on, where
// the plain conversion is undefined.
float ToFloatAsAssigned(double value) {
    if (std::isfinite(value) && std::fabs(value) >= 0x1.ffffffp+127) {
        return value < 0 ? -HUGE_VALF : HUGE_VALF;
    }
    return static_cast<float>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // No locale is ever set in this program, so the C library reads numbers as "C" does.
    char* end = nullptr;
    const float expected = ToFloatAsAssigned(std::strtod(text.c_str(), &end));
    const SettingNumberReading reading = ReadSettingNumber(text);
    if (reading.length != static_cast<std::size_t>(end - text.c_str())) {
        std::abort();
    }
    const float read = reading.value;
    if (std::isnan(expected) && std::isnan(read)) {
        return 0;
    }
    if (!(read == expected) || std::signbit(read) != std::signbit(expected)) {
        std::abort();
    }
    return 0;
}
