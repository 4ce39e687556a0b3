#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The game's machine code and objects as every stand-in for the game lays them out: this
// program and the tests' images. Written independently of the plug-in's own branch encoder, so
// that the stand-ins check it rather than repeat it.
namespace game_code {

// Around a call site the game keeps the stack as its callees expect it: aligned, and on 64-bit
// Windows with the callee's 32-byte home area reserved. Constants, so that an image laid out
// during other objects' start-up finds them ready.
#if defined(__x86_64__)
inline constexpr std::array<std::uint8_t, 4> SiteEnter = {0x48, 0x83, 0xEC, 0x28};
inline constexpr std::array<std::uint8_t, 5> SiteLeave = {0x48, 0x83, 0xC4, 0x28, 0xC3};
#else
inline constexpr std::array<std::uint8_t, 3> SiteEnter = {0x83, 0xEC, 0x0C};
inline constexpr std::array<std::uint8_t, 4> SiteLeave = {0x83, 0xC4, 0x0C, 0xC3};
#endif

using BranchBytes = std::array<std::uint8_t, 5>;

// The 5-byte call (E8 rel32) or jump (E9 rel32) at `from` to `to`.
BranchBytes Call(std::uintptr_t from, std::uintptr_t to);
BranchBytes Jump(std::uintptr_t from, std::uintptr_t to);

// A jump to `to` from anywhere, as code outside the game's image leads into a program's own:
// through the address itself on 64-bit x86, through a register on 32-bit.
std::vector<std::uint8_t> FarJump(std::uintptr_t to);

// A call site's code as the game has it, starting SiteEnter.size() bytes before the site:
// executed from there, it makes the site's `call` and returns what that call returned.
std::vector<std::uint8_t> SiteCode(const BranchBytes& call);

// A vehicle object: its kind code, and the vector whose length is its speed.
constexpr std::size_t VehicleKindOffset = 0x594;
constexpr std::size_t VehicleVelocityOffset = 0x44;
constexpr std::size_t VehicleSize = 0x598;

// Writes into the vehicle object at `object` a kind and a velocity of `speed` along its first
// axis.
void WriteVehicle(std::uint8_t* object, std::int32_t kind, float speed);

}  // namespace game_code
