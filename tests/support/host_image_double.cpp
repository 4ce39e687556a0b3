// Compiled into each test program on its own, with the host build and image base that program
// presents (VELMORANT_TEST_HOST_BUILD, VELMORANT_TEST_HOST_BASE; base 0: anywhere in reach)
// and optionally how far the image reaches (VELMORANT_TEST_HOST_SPAN).
#include <atomic>

#include "host/host_image_lookup.h"
#include "support/host_image.h"

#if !defined(VELMORANT_TEST_HOST_BUILD) || !defined(VELMORANT_TEST_HOST_BASE)
#error "each test program names the host build and image base it presents"
#endif
// A shorter image leaves most host places unmapped, like a program that is not the host.
#if !defined(VELMORANT_TEST_HOST_SPAN)
#define VELMORANT_TEST_HOST_SPAN test_image::host_span
#endif

namespace {
std::atomic<int> base_calls{0};
}

test_image& host_image() {
    static test_image image = [] {
        test_image laid(VELMORANT_TEST_HOST_BASE, VELMORANT_TEST_HOST_SPAN);
        if (laid.valid() && VELMORANT_TEST_HOST_SPAN == test_image::host_span) {
            laid.clear_signatures();
            laid.write_signature(VELMORANT_TEST_HOST_BUILD);
            laid.lay_call_site(0x0053C077, reinterpret_cast<std::uintptr_t>(&host_callee<0>));
            laid.lay_call_site(0x00748CFB, reinterpret_cast<std::uintptr_t>(&host_callee<1>));
        }
        return laid;
    }();
    return image;
}

int main_image_base_calls() {
    return base_calls.load();
}

std::uintptr_t LookUpHostImageBase() {
    ++base_calls;
    return host_image().base();
}
