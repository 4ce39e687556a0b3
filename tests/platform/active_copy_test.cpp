#include "platform/active_copy.h"

#include <gtest/gtest.h>

#include <optional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#endif

namespace {

using platform::active_copy_mark;

// Whether the mark can be seen from outside the process: in the system's global atom table on
// Windows; elsewhere, by a program this process starts.
bool seen_outside() {
#if defined(_WIN32)
    return ::GlobalFindAtomA("velmorant-active-copy") != 0;
#else
    return std::system("grep -q velmorant-active-copy /proc/self/maps") == 0;
#endif
}

// Whether the process holds anything for the mark: an atom, or a mapping in its list.
bool left_in_process() {
#if defined(_WIN32)
    return ::FindAtomA("velmorant-active-copy") != 0;
#else
    std::ifstream maps("/proc/self/maps");
    std::stringstream list;
    list << maps.rdbuf();
    return list.str().find("velmorant-active-copy") != std::string::npos;
#endif
}

TEST(ActiveCopyMarkTest, OneCopyHoldsItAtATimeAndItGoesWithThatCopy) {
    ASSERT_FALSE(left_in_process());
    auto first = std::make_optional<active_copy_mark>();
    ASSERT_TRUE(first->held());
    EXPECT_TRUE(left_in_process());
    EXPECT_FALSE(seen_outside());
    {
        const active_copy_mark second;
        EXPECT_FALSE(second.held());
    }
    // A copy that never held the mark gives up nothing when it goes.
    const active_copy_mark third;
    EXPECT_FALSE(third.held());
    EXPECT_TRUE(left_in_process());

    first.reset();
    EXPECT_FALSE(left_in_process());
    const active_copy_mark fourth;
    EXPECT_TRUE(fourth.held());
}

}  // namespace
