// The host image of a test program, laid out as the host it presents (presented_host).
#include <atomic>

#include "host/host_image_lookup.h"
#include "support/host_image.h"
#include "support/presented_host.h"

namespace {
std::atomic<int> base_calls{0};
}

test_image& host_image() {
    static test_image image = [] {
        const bool whole = presented_host.span == 0;
        test_image laid(presented_host.base, whole ? test_image::host_span : presented_host.span);
        if (laid.valid() && whole) {
            laid.clear_signatures();
            laid.write_signature(presented_host.build);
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

std::uintptr_t host::LookUpHostImageBase() {
    ++base_calls;
    return host_image().base();
}
