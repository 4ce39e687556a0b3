#if defined(_WIN32)

#include <windows.h>

#include <optional>

#include "platform/active_copy.h"

namespace platform {

namespace {

// The mark is a string in the process's local atom table, which no other process shares and
// which goes with the process. Loading runs under the loader's lock, so no other copy can add
// it between the look and the add.
constexpr char mark_name[] = "velmorant-active-copy";

std::optional<std::uintptr_t> take_mark() {
    if (::FindAtomA(mark_name) != 0) {
        return std::nullopt;
    }
    const ATOM atom = ::AddAtomA(mark_name);
    return atom != 0 ? std::optional<std::uintptr_t>(atom) : std::nullopt;
}

}  // namespace

active_copy_mark::active_copy_mark() : token(take_mark()) {}

active_copy_mark::~active_copy_mark() {
    if (held()) {
        ::DeleteAtom(static_cast<ATOM>(*token));
    }
}

}  // namespace platform

#endif
