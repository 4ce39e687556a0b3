#include "hooks/scoped_call.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/counting_protection.h"
#include "support/mapped_region.h"
#include "support/test_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

static_assert(!std::is_copy_constructible_v<patch::scoped_call> &&
                  !std::is_copy_assignable_v<patch::scoped_call>,
              "a copy would write the saved bytes back a second time");

// Around a call site the stack is kept as a callee expects it (aligned, and on 64-bit Windows
// with its home area): the site is run as a routine of its own.
#if defined(__x86_64__) || defined(_M_X64)
const Bytes stub_enter = {0x48, 0x83, 0xEC, 0x28};
const Bytes stub_leave = {0x48, 0x83, 0xC4, 0x28, 0xC3};
#else
const Bytes stub_enter = {0x83, 0xEC, 0x0C};
const Bytes stub_leave = {0x83, 0xC4, 0x0C, 0xC3};
#endif
// After a jump: "mov eax, 0xBAD; ret", run only if the jump became a call.
const Bytes after_jump = {0xB8, 0xAD, 0x0B, 0x00, 0x00, 0xC3};
constexpr std::uintptr_t after_jump_result = 0xBAD;

std::array<std::uint8_t, 4> word(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Code of the host, laid out in executable memory within a 32-bit displacement of this
// program's routines: branch sites that lead to host_callee<2> and run as the host runs them.
class HostCode {
public:
    HostCode()
        : region(mapped_region::near(reinterpret_cast<std::uintptr_t>(&host_callee<0>), 0x2000,
                                     0x40000000)) {}

    bool valid() const { return region.valid(); }
    std::uintptr_t at(std::size_t offset) const { return region.base() + offset; }

    // Lays at `offset` the branch `opcode` (E8, E9, FF 15, FF 25) leading to `target`, with what
    // surrounds it, and returns the site's address. A slot branch's pointer is stored at
    // `offset` + 0x100.
    std::uintptr_t lay(std::size_t offset, const Bytes& opcode, std::uintptr_t target) {
        const bool call = opcode == Bytes{0xE8} || opcode == Bytes{0xFF, 0x15};
        std::size_t at_offset = offset;
        if (call) {
            put(at_offset, stub_enter);
            at_offset += stub_enter.size();
        }
        const std::uintptr_t site = at(at_offset);
        Bytes instruction = opcode;
        if (opcode.size() == 1) {
            const auto field = word(static_cast<std::uint32_t>(target - (site + 5)));
            instruction.insert(instruction.end(), field.begin(), field.end());
        } else {
            const std::uintptr_t slot = at(offset + 0x100);
            std::memcpy(reinterpret_cast<void*>(slot), &target, sizeof target);
            const auto field = word(
                static_cast<std::uint32_t>(sizeof(std::uintptr_t) == 4 ? slot : slot - (site + 6)));
            instruction.insert(instruction.end(), field.begin(), field.end());
        }
        put(at_offset, instruction);
        put(at_offset + instruction.size(), call ? stub_leave : after_jump);
        entries[site] = call ? at(offset) : site;
        return site;
    }

    // Runs the site as the host would, returning what its branch returned.
    std::uintptr_t run(std::uintptr_t site) const {
        using routine = void* (*)();
        return reinterpret_cast<std::uintptr_t>(reinterpret_cast<routine>(entries.at(site))());
    }

    Bytes bytes(std::uintptr_t address, std::size_t count) const {
        const auto* from = reinterpret_cast<const std::uint8_t*>(address);
        return {from, from + count};
    }

    void put(std::size_t offset, const Bytes& bytes) {
        std::memcpy(reinterpret_cast<void*>(at(offset)), bytes.data(), bytes.size());
    }

    bool make_read_execute() { return region.make_read_execute(); }
    bool make_writable() { return region.make_writable(); }

private:
    mapped_region region;
    std::map<std::uintptr_t, std::uintptr_t> entries;
};

std::uintptr_t callee(int n) {
    switch (n) {
        case 1:
            return reinterpret_cast<std::uintptr_t>(&host_callee<1>);
        case 2:
            return reinterpret_cast<std::uintptr_t>(&host_callee<2>);
        default:
            return reinterpret_cast<std::uintptr_t>(&host_callee<3>);
    }
}

std::uintptr_t result(int n) {
    return reinterpret_cast<std::uintptr_t>(host_callee_result(n));
}

class ScopedCallTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(code.valid());
        protection_record::refuse_lifts(false);
    }
    void TearDown() override { protection_record::refuse_lifts(false); }

    HostCode code;
};

// Each kind of branch, executed before, during and after its rewrite: a call stays a call (the
// host's code after it runs), a jump a jump (the routine returns to the host's caller), a
// slot branch's sixth byte becomes a no-op, and the write-back restores every byte.
TEST_F(ScopedCallTest, EachBranchKeepsItsKindBeforeDuringAndAfter) {
    struct Case {
        std::string name;
        Bytes opcode;
        std::uint8_t rewritten;
        std::size_t length;
    };
    const Case cases[] = {
        {"E8 call", {0xE8}, 0xE8, 5},
        {"E9 jump", {0xE9}, 0xE9, 5},
        {"FF 15 call through a slot", {0xFF, 0x15}, 0xE8, 6},
        {"FF 25 jump through a slot", {0xFF, 0x25}, 0xE9, 6},
    };
    std::size_t offset = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uintptr_t site = code.lay(offset, c.opcode, callee(2));
        offset += 0x20;
        const Bytes original = code.bytes(site, 16);
        EXPECT_EQ(code.run(site), result(2));

        patch::scoped_call patch;
        EXPECT_EQ(patch.redirect_call(site, callee(3), true), callee(2));
        const Bytes during = code.bytes(site, 16);
        EXPECT_EQ(during[0], c.rewritten);
        if (c.length == 6) {
            EXPECT_EQ(during[5], 0x90);
        }
        EXPECT_TRUE(
            std::equal(during.begin() + c.length, during.end(), original.begin() + c.length))
            << "nothing past the branch is touched";
        EXPECT_EQ(code.run(site), result(3));

        patch.revert();
        EXPECT_EQ(code.bytes(site, 16), original);
        EXPECT_EQ(code.run(site), result(2));
    }
    EXPECT_NE(result(2), after_jump_result);
}

TEST_F(ScopedCallTest, ASlotBranchWhoseSlotCannotBeReadIsLeftAlone) {
    std::uintptr_t gone = 0;
    {
        const mapped_region released = mapped_region::near(code.at(0), 0x1000, 0x40000000);
        ASSERT_TRUE(released.valid());
        gone = released.base();
    }
    for (const Bytes& opcode : {Bytes{0xFF, 0x15}, Bytes{0xFF, 0x25}}) {
        SCOPED_TRACE(testing::PrintToString(opcode));
        const std::uintptr_t site = code.lay(0x40, opcode, callee(2));
        const auto field = word(
            static_cast<std::uint32_t>(sizeof(std::uintptr_t) == 4 ? gone : gone - (site + 6)));
        std::memcpy(reinterpret_cast<void*>(site + 2), field.data(), 4);
        const Bytes before = code.bytes(site, 16);

        patch::scoped_call patch;
        EXPECT_FALSE(patch.redirect_call(site, callee(3), true));
        EXPECT_EQ(code.bytes(site, 16), before);
    }
}

// Unload writes back only while the site still holds this patch's call: another patcher that
// redirected the site since keeps its hook.
TEST_F(ScopedCallTest, TheWriteBackLeavesASiteAnotherPatcherRewroteSince) {
    const std::uintptr_t site = code.lay(0, {0xE8}, callee(2));
    const Bytes original = code.bytes(site, 5);
    auto patch = std::make_unique<patch::scoped_call>();
    ASSERT_EQ(patch->redirect_call(site, callee(3), true), callee(2));

    const auto other = game_code::Call(site, callee(1));
    std::memcpy(reinterpret_cast<void*>(site), other.data(), other.size());
    patch->revert();
    EXPECT_EQ(code.bytes(site, 5), Bytes(other.begin(), other.end()));
    EXPECT_EQ(code.run(site), result(1));

    // Nor does the destructor write back what the revert already gave up.
    patch.reset();
    EXPECT_EQ(code.run(site), result(1));
    EXPECT_NE(code.bytes(site, 5), original);
}

// On a buffer of two calls: a second capture first gives the first site back, and a reverted
// patch never writes its saved bytes again, even where the site holds its call once more.
TEST_F(ScopedCallTest, APatchHoldsOneSiteAndWritesItBackOnce) {
    const std::uintptr_t first = code.lay(0, {0xE8}, callee(1));
    const std::uintptr_t second = code.lay(0x20, {0xE8}, callee(2));
    const Bytes firstOriginal = code.bytes(first, 5);
    const Bytes secondOriginal = code.bytes(second, 5);

    auto patch = std::make_unique<patch::scoped_call>();
    ASSERT_EQ(patch->redirect_call(first, callee(3), true), callee(1));
    ASSERT_EQ(patch->redirect_call(second, callee(3), true), callee(2));
    EXPECT_EQ(code.bytes(first, 5), firstOriginal);
    EXPECT_EQ(code.run(first), result(1));
    EXPECT_EQ(code.run(second), result(3));

    patch->revert();
    EXPECT_EQ(code.bytes(second, 5), secondOriginal);
    const auto again = game_code::Call(second, callee(3));
    std::memcpy(reinterpret_cast<void*>(second), again.data(), again.size());
    patch.reset();
    EXPECT_EQ(code.bytes(second, 5), Bytes(again.begin(), again.end()));
    EXPECT_EQ(code.run(second), result(3));
}

// A lift refused on read-execute code: the site is read, not written, and not redirected; the
// host's call runs on, and nothing faults.
TEST_F(ScopedCallTest, ARefusedLiftOnReadExecuteCodeLeavesTheSiteAsTheHostHadIt) {
    const std::uintptr_t site = code.lay(0, {0xE8}, callee(2));
    const Bytes original = code.bytes(site, 16);
    ASSERT_TRUE(code.make_read_execute());
    protection_record::refuse_lifts(true);

    patch::scoped_call patch;
    EXPECT_FALSE(patch.redirect_call(site, callee(3), true));
    EXPECT_EQ(patch::branch_target(site, true), callee(2));
    EXPECT_EQ(code.bytes(site, 16), original);
    EXPECT_EQ(code.run(site), result(2));

    const std::uint8_t bytes[] = {0x90, 0x90};
    EXPECT_FALSE(patch::write_bytes(site, bytes, 2, true));
    EXPECT_FALSE(patch::write_value<std::uint8_t>(site, 0x90, true));
    EXPECT_FALSE(patch::write_value<std::uint32_t>(site + 1, 0, true));
    EXPECT_FALSE(patch::write_displacement(site + 1, callee(3), true));
    EXPECT_EQ(code.bytes(site, 16), original);
}

// No routine lies at address 0: a call through a null slot, or a call or jump to address 0, is
// left as the host had it, for the host to meet as it would have without us.
TEST_F(ScopedCallTest, ABranchToAddressZeroIsLeftAsTheHostHadIt) {
    const std::pair<std::string, Bytes> branches[] = {
        {"E8 call", {0xE8}},
        {"E9 jump", {0xE9}},
        {"FF 15 call through a slot", {0xFF, 0x15}},
        {"FF 25 jump through a slot", {0xFF, 0x25}},
    };
    std::size_t offset = 0;
    for (const auto& [name, opcode] : branches) {
        SCOPED_TRACE(name);
        const std::uintptr_t site = code.lay(offset, opcode, 0);
        offset += 0x20;
        // A displacement reaches address 0 only from a site within 2 GiB of it.
        if (patch::branch_target(site, true) != 0) {
            continue;
        }
        const Bytes original = code.bytes(site, 16);

        auto patch = std::make_unique<patch::scoped_call>();
        EXPECT_FALSE(patch->redirect_call(site, callee(3), true));
        EXPECT_EQ(code.bytes(site, 16), original);
        patch.reset();
        EXPECT_EQ(code.bytes(site, 16), original);
    }
}

// A rewrite that could not be written leaves the patch holding nothing: neither its revert nor
// its end reads or writes the site, or lifts its protection, even once lifts are granted again.
TEST_F(ScopedCallTest, ARewriteThatCouldNotBeWrittenIsNeitherWrittenBackNorUnprotected) {
    struct Case {
        std::string name;
        bool revert_first;
        bool still_refused;
    };
    const Case cases[] = {
        {"reverted, then destroyed, lifts refused throughout", true, true},
        {"destroyed, lifts refused throughout", false, true},
        {"reverted, then destroyed, the code writable again", true, false},
        {"destroyed, the code writable again", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostCode host;
        ASSERT_TRUE(host.valid());
        const std::uintptr_t site = host.lay(0, {0xE8}, callee(2));
        const Bytes original = host.bytes(site, 16);
        ASSERT_TRUE(host.make_read_execute());
        protection_record::refuse_lifts(true);

        auto patch = std::make_unique<patch::scoped_call>();
        ASSERT_FALSE(patch->redirect_call(site, callee(3), true));
        if (!c.still_refused) {
            ASSERT_TRUE(host.make_writable());
            protection_record::refuse_lifts(false);
        }
        protection_record::clear();
        if (c.revert_first) {
            patch->revert();
            EXPECT_TRUE(protection_record::calls().empty()) << "the revert lifted protection";
        }
        patch.reset();
        EXPECT_TRUE(protection_record::calls().empty()) << "the end lifted protection";
        EXPECT_EQ(host.bytes(site, 16), original);
        EXPECT_EQ(host.run(site), result(2));
        protection_record::refuse_lifts(false);
    }
}

}  // namespace
