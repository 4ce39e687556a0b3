#include "support/test_image.h"

#include <cstring>

#include "substitute_host/game_builds.h"
#include "substitute_host/game_code.h"

namespace {

constexpr std::uint32_t preferred_base = 0x00400000;

// For example, 0x12345678 gives 78 56 34 12, the order in which x86 stores a word.
std::vector<std::uint8_t> word_vector(std::uint32_t word) {
    std::vector<std::uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    return bytes;
}

}  // namespace

int host_callee_calls[4];

std::vector<std::string>& call_log() {
    static std::vector<std::string> log;
    return log;
}

// With no base given, the region lies within 1 GiB of a host callee, so 5-byte relative calls from
// the image reach the callees.
test_image::test_image(std::uintptr_t base, std::size_t size)
    : region(base != 0 ? mapped_region(base, size)
                       : mapped_region::near(reinterpret_cast<std::uintptr_t>(&host_callee<0>),
                                             size, 0x40000000)) {}

std::uintptr_t test_image::at(std::uint32_t address) const {
    // For example, preferred address 0x00401000 in an image based at 0x10000000 lies at
    // 0x10001000.
    return region.base() + address - preferred_base;
}

void test_image::write_signature(std::uint32_t build) {
    if (const GameBuild* row = GameBuildRow(build)) {
        write(row->signature.address, word_vector(row->signature.word));
    }
}

void test_image::clear_signatures() {
    for (const GameBuild& row : gameBuilds) {
        write(row.signature.address, word_vector(0xCCCCCCCC));
    }
}

void test_image::write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(reinterpret_cast<void*>(at(address)), bytes.data(), bytes.size());
}

void test_image::lay_call_site(std::uint32_t site, std::uintptr_t callee) {
    // The entry code is written just before the site, so the 5-byte call lands exactly at site,
    // where site_bytes reads it.
    write(site - static_cast<std::uint32_t>(game_code::SiteEnter.size()),
          game_code::SiteCode(game_code::Call(at(site), callee)));
}

void* test_image::run_site(std::uint32_t site) const {
    using stub = void* (*)();
    return reinterpret_cast<stub>(at(site) - game_code::SiteEnter.size())();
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
