#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "hooks/memory_access.h"

namespace patch {

// Something that changed memory and can undo the change.
class scoped_base {
public:
    virtual ~scoped_base() = default;
    virtual void revert() = 0;
};

// A patch of up to N bytes that keeps what it overwrote and writes it back when reverted or
// destroyed, so that code it changed is always left as it was found.
template <std::size_t N>
class scoped_basic : public scoped_base {
public:
    ~scoped_basic() override { write_back(); }

    void revert() override { write_back(); }

    // Saves the `length` bytes at `address` (at most N) before they are overwritten, first
    // undoing whatever this patch still holds.
    virtual void capture(std::uintptr_t address, std::size_t length, bool unprotect) {
        revert();
        this->unprotect = unprotect;
        captured = true;
        this->address = address;
        this->length = std::min(length, N);
        read_bytes(address, saved_bytes.data(), this->length, unprotect);
    }

private:
    void write_back() {
        if (captured) {
            write_bytes(address, saved_bytes.data(), length, unprotect);
            captured = false;
        }
    }

    std::array<std::uint8_t, N> saved_bytes{};
    std::uintptr_t address = 0;
    std::size_t length = 0;
    bool captured = false;
    bool unprotect = false;
};

}  // namespace patch
