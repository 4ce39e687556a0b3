// The library's own error paths of the C++ runtime, linked into this program as into the
// library: what the standard library throws still reaches the catches the library has, with
// allocation failure kept apart from every other error.
#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// A count no allocation can be made for, hidden from the compiler's own size warnings.
std::size_t Huge(std::size_t divisor) {
    volatile std::size_t largest = std::numeric_limits<std::size_t>::max();
    return largest / divisor;
}

TEST(RuntimeErrorsTest, AllocationFailureKeepsItsOwnTypes) {
    std::allocator<double> allocator;
    // More elements than bytes can count, and fewer but still beyond what can be allocated.
    EXPECT_THROW(static_cast<void>(allocator.allocate(Huge(4))), std::bad_array_new_length);
    EXPECT_THROW(static_cast<void>(allocator.allocate(Huge(8))), std::bad_alloc);
    const std::function<void()> empty;
    EXPECT_THROW(empty(), std::bad_function_call);
}

TEST(RuntimeErrorsTest, OtherErrorsAreExceptionsThatAreNoAllocationFailure) {
    struct Case {
        std::string name;
        std::function<void()> fault;
        std::string what;  // how the runtime's message begins
    };
    const Case cases[] = {
        {"vector reserve beyond its limit", [] { std::vector<int>().reserve(Huge(2)); },
         "vector::reserve"},
        {"string beyond its limit", [] { std::string().reserve(Huge(1) - 1); },
         "basic_string::_M_create"},
        {"substring past the end", [] { static_cast<void>(std::string("abc").substr(4)); },
         "%s: __pos"},
        {"vector at past the end", [] { static_cast<void>(std::vector<int>(2).at(2)); },
         "vector::_M_range_check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool allocationFailure = false;
        std::string what;
        try {
            c.fault();
        } catch (const std::bad_alloc&) {
            allocationFailure = true;
        } catch (const std::exception& error) {
            what = error.what();
        }
        EXPECT_FALSE(allocationFailure);
        EXPECT_EQ(what.substr(0, c.what.size()), c.what);
    }
}

}  // namespace
