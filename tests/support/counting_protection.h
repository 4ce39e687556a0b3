#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A recorder of the guarded accesses' protection changes, linked into tests in place of the
// operating system's: it changes nothing (the tests' memory is writable already), records every
// call, and can be told to refuse lifting.
struct protection_call {
    bool lift;  // false: a restore
    std::uintptr_t start;
    std::size_t length;

    friend bool operator==(const protection_call&, const protection_call&) = default;
};

class protection_record {
public:
    static void clear();
    static std::vector<protection_call> calls();
    static void refuse_lifts(bool refuse);
};
