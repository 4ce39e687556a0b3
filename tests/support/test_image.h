#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/calling_convention.h"
#include "substitute_host/game_code.h"
#include "support/mapped_region.h"

// A stand-in for the host game's image, laid out in memory for tests: it spans every host
// address the library uses, holds the signature word of a chosen build, and holds call sites
// as the host has them, 5-byte E8 calls of host callees, which a test runs by executing them.
class test_image {
public:
    // The host image reaches from 0x00400000 to past the camera object at 0x00B6F028.
    static constexpr std::size_t host_span = 0x00780000;

    // Maps the image at `base`, or, when `base` is 0, anywhere a 5-byte call can reach this
    // program's code from (which on 32-bit x86 is anywhere). valid() says whether it worked.
    explicit test_image(std::uintptr_t base, std::size_t size = host_span);

    bool valid() const { return region.valid(); }
    std::uintptr_t base() const { return region.base(); }

    // Where preferred-base `address` lies in this image.
    std::uintptr_t at(std::uint32_t address) const;

    // Writes the signature word of `build` where that build has it (nothing for 0).
    void write_signature(std::uint32_t build);
    // Overwrites every signature location with a word that matches no build.
    void clear_signatures();

    // Writes `bytes` at preferred-base `address`, as the host's own code or data.
    void write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

    // Lays out a call site as the game has it (game_code::SiteCode): the 5-byte call of `callee`
    // at `site`, inside code that keeps the stack as callees expect it, so that run_site(site)
    // executes the site's call as the host would and returns what that call returned.
    void lay_call_site(std::uint32_t site, std::uintptr_t callee);
    void* run_site(std::uint32_t site) const;

    std::array<std::uint8_t, 5> site_bytes(std::uint32_t site) const;
    std::vector<std::uint8_t> snapshot() const;

    // Drops write access, so that only a lifted protection lets code be patched.
    bool make_read_execute() { return region.make_read_execute(); }
    bool make_writable() { return region.make_writable(); }

private:
    mapped_region region;
};

// What ran, in order, across callees, hooks and handlers of a test.
std::vector<std::string>& call_log();

// Host routines for the call sites: callee N counts its calls, notes "callee N" in the call
// log and returns host_callee_result(N).
inline void* host_callee_result(int n) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7E570000u + n));
}
extern int host_callee_calls[4];
template <int N>
void* VELMORANT_CDECL host_callee() {
    ++host_callee_calls[N];
    call_log().push_back("callee " + std::to_string(N));
    return host_callee_result(N);
}
