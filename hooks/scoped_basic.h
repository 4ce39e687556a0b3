#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "memory/memory_access.h"
#include "platform/process_end.h"

namespace patch {

// Something that changed memory and can undo the change. Not copyable: two owners of one
// change would each undo it.
class scoped_base {
public:
    scoped_base() = default;
    scoped_base(const scoped_base&) = delete;
    scoped_base& operator=(const scoped_base&) = delete;
    virtual ~scoped_base() = default;
    virtual void revert() = 0;
};

// A patch of up to N bytes that keeps what it overwrote and writes it back when reverted or
// destroyed, so that code it changed is left as it was found. It writes back only while the
// bytes are still the ones it wrote: when something else rewrote them since, that patcher's
// change stays, since undoing ours under it would remove its hook, and its own undo would later
// bring back bytes that lead into us. Nor does it write back when the process is ending: the
// game's code will not run again, and another thread may have been stopped inside it.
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
        written_bytes = saved_bytes;
    }

    // Whether the last write-back left the bytes as they were: another patcher had rewritten
    // them since (its code may well call through to what this patch wrote), or they could not be
    // written. Either way they may still lead into this library's code.
    [[nodiscard]] bool stranded() const { return is_stranded; }

protected:
    // Writes `bytes` (as many as were captured) over the captured ones, in one access. When they
    // cannot be written the memory keeps what it held and the patch holds nothing to undo.
    [[nodiscard]] bool write_captured(const std::array<std::uint8_t, N>& bytes) {
        if (!captured) {
            return false;
        }
        if (!write_bytes(address, bytes.data(), length, unprotect)) {
            captured = false;
            return false;
        }
        written_bytes = bytes;
        return true;
    }

private:
    void write_back() {
        if (!captured || platform::process_ending()) {
            return;
        }
        captured = false;
        std::array<std::uint8_t, N> now{};
        read_bytes(address, now.data(), length, unprotect);
        is_stranded = !std::equal(now.begin(), now.begin() + length, written_bytes.begin()) ||
                      !write_bytes(address, saved_bytes.data(), length, unprotect);
    }

    std::array<std::uint8_t, N> saved_bytes{};
    std::array<std::uint8_t, N> written_bytes{};
    std::uintptr_t address = 0;
    std::size_t length = 0;
    bool captured = false;
    bool unprotect = false;
    bool is_stranded = false;
};

}  // namespace patch
