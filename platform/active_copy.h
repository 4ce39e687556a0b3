#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The mark of the plug-in copy that is active in this process. A player may install the
// plug-in twice under two names: both copies load, and only the first may touch the host's
// code, or every hooked call runs the plug-in twice and the copies unhook each other's sites.
// The mark lives in the process alone: no other process sees it, it goes when the process
// goes, and it carries nothing but its presence.
class active_copy_mark {
public:
    // Takes the mark, unless a copy holds it already or the platform refuses it.
    active_copy_mark();
    // Gives the mark up, if this copy holds it.
    ~active_copy_mark();
    active_copy_mark(const active_copy_mark&) = delete;
    active_copy_mark& operator=(const active_copy_mark&) = delete;

    // Whether this copy holds the mark: the one copy that may hook the host.
    [[nodiscard]] bool held() const { return token.has_value(); }

private:
    std::optional<std::uintptr_t> token;  // what gives the mark up; nothing when not held
};

}  // namespace platform
