/*
 * Spells a value in uppercase hexadecimal without leading zeros: 0x14C gives "0x14C", and the
 * do-while makes zero "0x0".
 */
#include "pe_image/hex_text.h"

namespace pe {

std::string HexText(std::uint64_t value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

}  // namespace pe
