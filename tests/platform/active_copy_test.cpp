#include "platform/active_copy.h"

#include <gtest/gtest.h>

#include <optional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace {

using platform::active_copy_mark;

// Whether the mark can be seen from outside the process: in the system's global atom table on
// Windows; elsewhere, in the list of mappings of a program this process starts.
bool seen_outside() {
#if defined(_WIN32)
    return ::GlobalFindAtomA("velmorant-active-copy") != 0;
#else
    return std::system("grep -q velmorant-active-copy /proc/self/maps") == 0;
#endif
}

// Whether the process holds the mark: an atom on Windows; elsewhere, a flag that another
// copy's mark, taken and given up at once, finds set.
bool left_in_process() {
#if defined(_WIN32)
    return ::FindAtomA("velmorant-active-copy") != 0;
#else
    return !active_copy_mark().held();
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
