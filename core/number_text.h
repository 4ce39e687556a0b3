#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace core {

// Where the parts of a number's text lie, as C's strtod delimits them after the sign and after
// a hexadecimal number's "0x": digits of the number's base with at most one point among them,
// at least one digit, then an optional exponent: its letter ('e', or 'p' for a hexadecimal
// number, either case), an optional sign and at least one decimal digit. Letters that begin an
// exponent without completing one are not part of the number.
struct NumberText {
    std::string_view mantissa;  // the digits, with the point if there is one
    std::string_view exponent;  // the exponent's sign and digits, without its letter; or empty
    std::size_t length;         // of the whole number, the exponent's letter included
};

// The number at the start of `text`, decimal or, with `hex`, hexadecimal; nothing when the text
// does not start with one.
[[nodiscard]] std::optional<NumberText> ScanNumber(std::string_view text, bool hex);

}  // namespace core
