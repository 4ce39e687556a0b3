// The host image of a test program, laid out as the host it presents (presented_host): the
// signature word of its build, and the call sites where that build has them, site N calling
// host_callee<N>.
#include <array>
#include <atomic>
#include <utility>

#include "host/host_image_lookup.h"
#include "substitute_host/game_builds.h"
#include "support/host_image.h"
#include "support/presented_host.h"

namespace {

std::atomic<int> base_calls{0};

template <std::size_t... N>
std::array<std::uintptr_t, GameSiteCount> site_callees(std::index_sequence<N...>) {
    static_assert(sizeof...(N) <= std::size(host_callee_calls), "a callee for every site");
    return {reinterpret_cast<std::uintptr_t>(&host_callee<N>)...};
}

}  // namespace

test_image& host_image() {
    static test_image image = [] {
        const host_presentation& host = presented_host();
        const bool whole = host.span == 0;
        test_image laid(host.base, whole ? test_image::host_span : host.span);
        if (laid.valid() && whole) {
            laid.clear_signatures();
            laid.write_signature(host.build);
            const auto callees = site_callees(std::make_index_sequence<GameSiteCount>());
            for (std::size_t site = 0; site < GameSiteCount; ++site) {
                laid.lay_call_site(GamePlacesOf(host.build).sites[site], callees[site]);
            }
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
