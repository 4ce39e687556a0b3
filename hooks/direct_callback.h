#pragma once

#include <functional>

#include "platform/calling_convention.h"

namespace patch {

// A hook callback that has, beside the general form every callback has (given the next
// callable), a direct form given the previous routine itself. A manager whose only hook is one of
// these calls the direct form: the pass then builds, calls and destroys no next callable.
// Both forms reach their work through a table shared by every callback of one user type, so
// that the callback is two pointers and fits in std::function's own storage.
template <typename R>
struct direct_callback {
    using previous_type = R(VELMORANT_CDECL*)();
    using direct_type = R(VELMORANT_REGISTER_ARGUMENTS*)(void* context,
                                                         previous_type previous) noexcept;
    struct forms {
        R (*general)(void* context, const std::function<R()>& next);
        direct_type direct;
    };

    const forms* form;
    void* context;

    R operator()(const std::function<R()>& next) const { return form->general(context, next); }
};

}  // namespace patch
