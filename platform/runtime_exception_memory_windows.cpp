// Memory for the exceptions the Windows library throws, in place of the C++ runtime's own
// allocator of them. The runtime's takes each exception from malloc and, when malloc fails,
// from an emergency pool that it allocates itself once, while the library starts; when that
// allocation failed too, the first exception thrown while memory is short calls terminate(),
// and the game ends. Here the reserve lies in the library's image: it is there whatever memory
// the host has left. Defined here, the runtime's own definitions are never linked in.
#if defined(_WIN32)

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "platform/exception_records.h"

namespace {

// The runtime's header before each thrown object (and a dependent exception's whole record)
// is smaller than this on every Windows target (96 bytes on i686); the runtime finds the
// header just before the object, inside what is reserved here and zeroed.
constexpr std::size_t HeaderRoom = 256;
constexpr std::size_t Alignment = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

// The library throws small exceptions (running out of memory), at most one at a time on each
// thread that runs its code; more threads than slots take turns.
constexpr std::size_t ReserveObjectRoom = 256;
constexpr std::size_t ReserveSlots = 16;

struct alignas(Alignment) Slot {
    std::array<unsigned char, HeaderRoom + ReserveObjectRoom> bytes;
};
std::array<Slot, ReserveSlots> reserve;
std::array<std::atomic<bool>, ReserveSlots> taken{};

unsigned char* FromReserve() {
    for (std::size_t i = 0; i < ReserveSlots; ++i) {
        if (!taken[i].exchange(true, std::memory_order_acquire)) {
            return reserve[i].bytes.data();
        }
    }
    return nullptr;
}

// Returns false for a block that is not the reserve's.
bool ToReserve(const unsigned char* block) {
    const auto* const first = reinterpret_cast<const unsigned char*>(reserve.data());
    const auto* const end = first + sizeof reserve;
    if (std::less<>()(block, first) || !std::less<>()(block, end)) {
        return false;
    }
    taken[static_cast<std::size_t>(block - first) / sizeof(Slot)].store(false,
                                                                        std::memory_order_release);
    return true;
}

// `size` bytes, their header zeroed, from malloc or, failing that, from the reserve, for the
// calling thread, which gets its exception records first. Terminates, as the runtime does,
// only for an exception too large for a slot when malloc fails.
unsigned char* Allocate(std::size_t size) noexcept {
    platform::hold_exception_records();
    for (;;) {
        auto* block = static_cast<unsigned char*>(std::malloc(size));
        if (block == nullptr && size > sizeof(Slot)) {
            std::terminate();
        }
        if (block == nullptr) {
            block = FromReserve();
        }
        if (block != nullptr) {
            std::memset(block, 0, HeaderRoom);
            return block;
        }
        ::Sleep(1);
    }
}

// The last exception a thread handles gives its records back with its memory.
void Free(unsigned char* block) noexcept {
    if (!ToReserve(block)) {
        std::free(block);
    }
    platform::release_exception_records_when_idle();
}

}  // namespace

extern "C" {

void* __cxa_allocate_exception(std::size_t size) noexcept {
    if (size > static_cast<std::size_t>(-1) - HeaderRoom) {
        std::terminate();
    }
    return Allocate(HeaderRoom + size) + HeaderRoom;
}

void __cxa_free_exception(void* object) noexcept {
    Free(static_cast<unsigned char*>(object) - HeaderRoom);
}

void* __cxa_allocate_dependent_exception() noexcept {
    return Allocate(HeaderRoom);
}

void __cxa_free_dependent_exception(void* record) noexcept {
    Free(static_cast<unsigned char*>(record));
}

}  // extern "C"

#endif
