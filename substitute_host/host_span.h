#pragma once

#include <cstddef>
#include <cstdint>

// The stand-in game's image: this program is linked to lie at the host's preferred base,
// 0x00400000, with its headers there and a writable, executable span from 0x00401000 on that
// holds every place of the host the plug-in uses. Host addresses are therefore plain pointers
// here. The program's own code lies above the span.
extern "C" unsigned char host_span_start[];

constexpr std::uint32_t HostSpanBegin = 0x00401000;
constexpr std::uint32_t HostSpanEnd = 0x00B70000;

inline unsigned char* HostPlace(std::uint32_t address) {
    return host_span_start + (address - HostSpanBegin);
}
