#include "host/host_build.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "hooks/events.h"
#include "hooks/function_hooker.h"
#include "hooks/scoped_call.h"
#include "host/host_address.h"
#include "substitute_host/game_builds.h"
#include "support/counting_protection.h"
#include "support/host_image.h"

using host::HostBuild;
using host::HostModuleBase;
using host::IdentifyHostBuild;
using host::ReadHostDword;

namespace {

// Each signature read lifts the protection of its four bytes, so the lifts tell what was read.
std::vector<std::uintptr_t> wordsRead() {
    std::vector<std::uintptr_t> read;
    for (const auto& call : protection_record::calls()) {
        if (call.lift && call.length == 4) {
            read.push_back(call.start);
        }
    }
    return read;
}

class HostBuildTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_image().valid());
        protection_record::clear();
    }
    // The process presents build 1001; put its signature back for whatever runs next.
    void TearDown() override {
        host_image().clear_signatures();
        host_image().write_signature(1001);
    }
};

// The rows, as the test side knows them, are read in order up to the first match: a build is
// told by reading its own row after every row before it (build 1002's place twice, since build
// 1001's row reads the same place), and a host that matches none is read at every row.
TEST_F(HostBuildTest, EachBuildIsToldByItsSignatureReadingRowsInOrder) {
    std::vector<std::uintptr_t> readUpToHere;
    const auto check = [&](std::uint32_t build) {
        SCOPED_TRACE(build);
        host_image().clear_signatures();
        host_image().write_signature(build);
        protection_record::clear();

        EXPECT_EQ(IdentifyHostBuild(), build);
        EXPECT_EQ(wordsRead(), readUpToHere);
    };
    for (const GameBuild& row : gameBuilds) {
        readUpToHere.push_back(host_image().at(row.signature.address));
        check(row.build);
    }
    check(0);
}

TEST_F(HostBuildTest, TheFirstMatchingRowWins) {
    host_image().clear_signatures();
    host_image().write_signature(3200);
    host_image().write_signature(1011);
    EXPECT_EQ(IdentifyHostBuild(), 1011u);
}

TEST_F(HostBuildTest, TheBuildIsWorkedOutOnceAndKept) {
    const std::uint32_t first = HostBuild();
    EXPECT_EQ(first, 1001u);
    host_image().clear_signatures();
    host_image().write_signature(1002);
    protection_record::clear();

    EXPECT_EQ(HostBuild(), first);
    EXPECT_TRUE(protection_record::calls().empty());
}

TEST_F(HostBuildTest, ReadHostDwordReadsTheShiftedWordUnderALiftedProtection) {
    host_image().write(0x00500000, {0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(ReadHostDword(0x00500000), 0x12345678u);
    const std::vector<protection_call> expected = {{true, host_image().at(0x00500000), 4},
                                                   {false, host_image().at(0x00500000), 4}};
    EXPECT_EQ(protection_record::calls(), expected);
}

TEST_F(HostBuildTest, ManyThreadsAskingAtOnceShareOneAnswer) {
    using Manager =
        patch::function_hooker<patch::scoped_call, 0x00600500, void*()>::base_type::manager_type;
    constexpr int threads = 16;
    std::latch start(threads);
    std::vector<std::uint32_t> builds(threads);
    std::vector<std::uintptr_t> bases(threads);
    std::vector<Manager*> managers(threads);
    std::vector<const void*> events(threads);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            builds[i] = HostBuild();
            bases[i] = HostModuleBase();
            managers[i] = Manager::instance().get();
            events[i] = &plugin::tickEvent();
        });
    }
    for (auto& thread : pool) {
        thread.join();
    }
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(builds[i], 1001u);
        EXPECT_EQ(bases[i], host_image().base());
        EXPECT_EQ(managers[i], managers[0]);
        EXPECT_EQ(events[i], events[0]);
    }
    EXPECT_EQ(main_image_base_calls(), 1);
}

}  // namespace
