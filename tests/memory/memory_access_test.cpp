/*
 * Exercises the patch library's memory reads, writes and branch decoding against the fixture's
 * 64-byte array, while a counting protection record logs every lift and restore those helpers ask
 * for. SetUp empties the record and re-allows lifts, so each test sees only its own calls.
 * everyAccess pairs each access kind with the byte count it touches, which lets one test check
 * that every kind lifts exactly its own span. The branch tests write opcode bytes into the array
 * and compare the decoded target with one computed from `address`.
 */
#include "memory/memory_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hooks/branch.h"
#include "support/counting_protection.h"
#include "support/mapped_region.h"

namespace {

using patch::branch_target;
using patch::read_bytes;
using patch::read_value;
using patch::write_bytes;
using patch::write_displacement;
using patch::write_value;

class MemoryAccessTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts with an empty record, so the expected call lists below hold only that
        // test's calls.
        protection_record::clear();
        // A test that refuses lifts must not leave the refusal in force for the next one; TearDown
        // resets it again for the same reason.
        protection_record::refuse_lifts(false);
    }
    void TearDown() override { protection_record::refuse_lifts(false); }

    // Gives the real address of a byte in `memory`, so expected addresses in the protection record
    // can be computed the same way the accesses compute them.
    std::uintptr_t address(std::size_t offset) {
        return reinterpret_cast<std::uintptr_t>(memory.data()) + offset;
    }

    std::array<std::uint8_t, 64> memory{};
};

struct Access {
    std::string name;
    std::function<void(std::uintptr_t, bool)> run;
    std::size_t length;  // the bytes the access touches
};

std::vector<Access> everyAccess() {
    // Static so the capture-free lambdas can use it as source and target. At 8 bytes it is larger
    // than the longest access here, which is 7 bytes.
    static std::uint8_t outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only the protection changes are watched here, not what the accesses report.
    return {
        {"write_bytes",
         [](std::uintptr_t at, bool u) { static_cast<void>(write_bytes(at, outside, 7, u)); }, 7},
        {"read_bytes", [](std::uintptr_t at, bool u) { read_bytes(at, outside, 6, u); }, 6},
        {"read 8",
         [](std::uintptr_t at, bool u) { static_cast<void>(read_value<std::uint8_t>(at, u)); }, 1},
        {"read 32",
         [](std::uintptr_t at, bool u) { static_cast<void>(read_value<std::uint32_t>(at, u)); }, 4},
        {"write 8",
         [](std::uintptr_t at, bool u) { static_cast<void>(write_value<std::uint8_t>(at, 9, u)); },
         1},
        {"write 32",
         [](std::uintptr_t at, bool u) { static_cast<void>(write_value<std::uint32_t>(at, 9, u)); },
         4},
        {"write_displacement",
         [](std::uintptr_t at, bool u) { static_cast<void>(write_displacement(at, 0, u)); }, 4},
    };
}

TEST_F(MemoryAccessTest, EachAccessLiftsExactlyItsBytesOnlyWhenAsked) {
    for (const auto& access : everyAccess()) {
        SCOPED_TRACE(access.name);
        protection_record::clear();
        // Without the lift flag, no access may touch protection at all.
        access.run(address(8), false);
        EXPECT_TRUE(protection_record::calls().empty());

        access.run(address(8), true);
        // With the flag, there is one lift and then one restore, both over exactly the accessed
        // span starting at offset 8.
        const std::vector<protection_call> expected = {{true, address(8), access.length},
                                                       {false, address(8), access.length}};
        EXPECT_EQ(protection_record::calls(), expected);
    }
}

// When the lift is refused, the write and the read still go through because the array is writable.
// Only the two lift attempts are recorded, and no restore follows them.
TEST_F(MemoryAccessTest, ARefusedLiftOnWritableMemoryStillAccessesAndRestoresNothing) {
    protection_record::refuse_lifts(true);
    const std::uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
    EXPECT_TRUE(write_bytes(address(1), bytes, 3, true));
    EXPECT_EQ(memory[1], 0xAA);
    EXPECT_EQ(memory[3], 0xCC);
    EXPECT_EQ(read_value<std::uint8_t>(address(2), true), 0xBB);
    const std::vector<protection_call> expected = {{true, address(1), 3}, {true, address(2), 1}};
    EXPECT_EQ(protection_record::calls(), expected);
}

TEST_F(MemoryAccessTest, ZeroBytesTouchNeitherProtectionNorMemory) {
    std::uint8_t sink = 0x55;
    // A zero-length write still reports success. Neither call may reach protection or change
    // `sink` and `memory[0]`.
    EXPECT_TRUE(write_bytes(address(0), &sink, 0, true));
    read_bytes(address(0), &sink, 0, true);
    EXPECT_TRUE(protection_record::calls().empty());
    EXPECT_EQ(sink, 0x55);
    EXPECT_EQ(memory[0], 0);
}

TEST_F(MemoryAccessTest, ValuesAreLittleEndian) {
    // 0x11223344 is stored as 44 33 22 11 at offsets 4 to 7. `memory[8]` staying 0 shows the write
    // covers exactly 4 bytes.
    EXPECT_TRUE(write_value<std::uint32_t>(address(4), 0x11223344, true));
    EXPECT_EQ(memory[4], 0x44);
    EXPECT_EQ(memory[7], 0x11);
    EXPECT_EQ(memory[8], 0x00);
    EXPECT_EQ(read_value<std::uint32_t>(address(4), false), 0x11223344u);
}

TEST_F(MemoryAccessTest, DisplacementCountsFromTheEndOfTheInstruction) {
    struct Case {
        std::string name;
        std::intptr_t target;  // relative to the instruction at offset 16
        std::array<std::uint8_t, 4> field;
    };
    // The field is the target minus the end of the 5-byte instruction, which is instruction+5. For
    // example, "itself" gives 0-5 = -5 = FB FF FF FF, "backward" gives -0x10-5 = -0x15 = EB FF FF
    // FF, and "forward" gives 0x105-5 = 0x100.
    const Case cases[] = {
        {"next instruction", 5, {0, 0, 0, 0}},
        {"itself", 0, {0xFB, 0xFF, 0xFF, 0xFF}},
        {"forward", 0x105, {0x00, 0x01, 0, 0}},
        {"backward", -0x10, {0xEB, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uintptr_t instruction = address(16);
        EXPECT_TRUE(write_displacement(instruction + 1, instruction + c.target, true));
        EXPECT_EQ((std::array{memory[17], memory[18], memory[19], memory[20]}), c.field);
        // With a zero opcode byte, no branch is decoded and the result is 0.
        EXPECT_EQ(branch_target(instruction, false), 0u) << "no opcode written";
        memory[16] = 0xE8;
        EXPECT_EQ(branch_target(instruction, false), instruction + c.target);
        // Clearing the opcode again means the next case's first check still finds no branch.
        memory[16] = 0;
    }
}

TEST_F(MemoryAccessTest, BranchTargetDecodesRelativeAndSlotBranchesOnly) {
    // A slot branch names its pointer slot by a 32-bit field: the slot's absolute address on
    // 32-bit x86, its distance from the end of the 6-byte instruction on x86_64.
    const std::uintptr_t slot = address(56);
    const std::uintptr_t pointee = 0x12345678;
    std::memcpy(memory.data() + 56, &pointee, sizeof pointee);
    // The instruction at offset 32 is 6 bytes long and ends at offset 38, so on x86_64 the field
    // is the slot's distance from `address(38)`.
    const auto field =
        static_cast<std::uint32_t>(sizeof(std::uintptr_t) == 4 ? slot : slot - address(38));
    std::array<std::uint8_t, 4> slotBytes;
    std::memcpy(slotBytes.data(), &field, 4);

    const std::uintptr_t at = address(32);
    struct Case {
        std::vector<std::uint8_t> code;
        std::uintptr_t target;
    };
    // E8 FB FF FF FF points back at itself (at+5-5). E8 with 0x80000000 is taken as signed, giving
    // at+5-0x80000000. FF 15 and FF 25 read the pointer stored in the slot. FF 35, FF D0, EB 05
    // and 90 all decode to 0.
    const Case cases[] = {
        {{0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, at},
        {{0xE9, 0x00, 0x00, 0x00, 0x00}, at + 5},
        {{0xE8, 0x00, 0x00, 0x00, 0x80}, at + 5 - 0x80000000u},
        {{0xFF, 0x15, slotBytes[0], slotBytes[1], slotBytes[2], slotBytes[3]}, pointee},
        {{0xFF, 0x25, slotBytes[0], slotBytes[1], slotBytes[2], slotBytes[3]}, pointee},
        {{0xFF, 0x35, slotBytes[0], slotBytes[1], slotBytes[2], slotBytes[3]}, 0},
        {{0xFF, 0xD0}, 0},
        {{0xEB, 0x05}, 0},
        {{0x90}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.code));
        std::copy(c.code.begin(), c.code.end(), memory.begin() + 32);
        EXPECT_EQ(branch_target(at, true), c.target);
    }
}

TEST_F(MemoryAccessTest, BranchTargetLiftsEachReadOnItsOwn) {
    const std::uintptr_t at = address(40);
    memory[40] = 0xE8;
    // E8 followed by a zero displacement targets at+5.
    EXPECT_EQ(branch_target(at, true), at + 5);
    const std::vector<protection_call> relative = {
        {true, at, 1}, {false, at, 1}, {true, at + 1, 4}, {false, at + 1, 4}};
    EXPECT_EQ(protection_record::calls(), relative);

    protection_record::clear();
    memory[40] = 0xFF;
    memory[41] = 0xD0;
    EXPECT_EQ(branch_target(at, true), 0u) << "an indirect call has no fixed target";
    const std::vector<protection_call> indirect = {
        {true, at, 1}, {false, at, 1}, {true, at + 1, 1}, {false, at + 1, 1}};
    EXPECT_EQ(protection_record::calls(), indirect);
}

TEST(DisplacementReachTest, ReachIsLimitedOnlyWhereAddressesAreWiderThan32Bits) {
    const std::uintptr_t field = 0x10000000;
    // The field at 0x10000000 counts from its end, field+4. Both +0x7FFFFFFF and -0x80000000 from
    // there lie within a signed 32-bit displacement.
    EXPECT_TRUE(patch::displacement_reaches(field, field + 4 + 0x7FFFFFFF));
    EXPECT_TRUE(patch::displacement_reaches(field, field + 4 - 0x80000000u));
    // +0x80000000 is out of range with 64-bit addresses. With 32-bit addresses it wraps around and
    // reaches the target, so the expectation depends on pointer size.
    EXPECT_EQ(patch::displacement_reaches(field, field + 4 + 0x80000000u), sizeof(void*) == 4);
}

}  // namespace
