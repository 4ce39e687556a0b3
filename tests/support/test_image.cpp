#include "support/test_image.h"

#include <cstring>

#include "game_builds.h"

namespace {

constexpr std::uint32_t preferred_base = 0x00400000;

// Around the site's call, the stack is kept aligned as a callee expects it (and on 64-bit
// Windows its 32-byte home area is reserved): sub/add of the stack pointer. Constants, so
// that an image laid out during other objects' start-up finds them ready.
#if defined(__x86_64__)
constexpr std::array<std::uint8_t, 4> stub_enter = {0x48, 0x83, 0xEC, 0x28};
constexpr std::array<std::uint8_t, 5> stub_leave = {0x48, 0x83, 0xC4, 0x28, 0xC3};
#else
constexpr std::array<std::uint8_t, 3> stub_enter = {0x83, 0xEC, 0x0C};
constexpr std::array<std::uint8_t, 4> stub_leave = {0x83, 0xC4, 0x0C, 0xC3};
#endif

void word_bytes(std::uint32_t word, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

std::vector<std::uint8_t> word_vector(std::uint32_t word) {
    std::vector<std::uint8_t> bytes(4);
    word_bytes(word, bytes.data());
    return bytes;
}

}  // namespace

int host_callee_calls[4];

std::vector<std::string>& call_log() {
    static std::vector<std::string> log;
    return log;
}

std::array<std::uint8_t, 5> call_bytes(std::uintptr_t site, std::uintptr_t target) {
    std::array<std::uint8_t, 5> bytes{0xE8};
    word_bytes(static_cast<std::uint32_t>(target - (site + 5)), bytes.data() + 1);
    return bytes;
}

test_image::test_image(std::uintptr_t base, std::size_t size)
    : region(base != 0 ? mapped_region(base, size)
                       : mapped_region::near(reinterpret_cast<std::uintptr_t>(&host_callee<0>),
                                             size, 0x40000000)) {}

std::uintptr_t test_image::at(std::uint32_t address) const {
    return region.base() + address - preferred_base;
}

void test_image::write_signature(std::uint32_t build) {
    for (const GameSignature& row : gameSignatures) {
        if (row.build == build) {
            write(row.address, word_vector(row.word));
        }
    }
}

void test_image::clear_signatures() {
    for (const GameSignature& row : gameSignatures) {
        write(row.address, word_vector(0xCCCCCCCC));
    }
}

void test_image::write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(reinterpret_cast<void*>(at(address)), bytes.data(), bytes.size());
}

void test_image::lay_call_site(std::uint32_t site, std::uintptr_t callee) {
    const auto call = call_bytes(at(site), callee);
    write(site - static_cast<std::uint32_t>(stub_enter.size()),
          {stub_enter.begin(), stub_enter.end()});
    write(site, {call.begin(), call.end()});
    write(site + 5, {stub_leave.begin(), stub_leave.end()});
}

void* test_image::run_site(std::uint32_t site) const {
    using stub = void* (*)();
    return reinterpret_cast<stub>(at(site) - stub_enter.size())();
}

std::array<std::uint8_t, 5> test_image::site_bytes(std::uint32_t site) const {
    std::array<std::uint8_t, 5> bytes;
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(at(site)), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> test_image::snapshot() const {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(region.base());
    return {begin, begin + region.size()};
}
