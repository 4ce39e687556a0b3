#pragma once

#include <cstdint>
#include <string>

namespace pe {

// `value` as the reasons for refusing an executable write header fields: "0x14C".
std::string HexText(std::uint64_t value);

}  // namespace pe
