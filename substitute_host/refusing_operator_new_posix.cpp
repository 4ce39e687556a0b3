// The substitute host's own operator new, which the plug-in's library binds to as well: the
// scenario's refusals reach the plug-in's C++ allocations through it. Its blocks come from
// malloc and go back through free, deletes included, so that every allocator checking pairs
// (a sanitiser's) sees one family.
#if !defined(_WIN32)

#include <cstdlib>
#include <new>

#include "allocation_refusal.h"

namespace {

void* Allocate(std::size_t size) noexcept {
    if (refusal::RefuseThisAllocation()) {
        return nullptr;
    }
    for (;;) {
        if (void* const block = std::malloc(size == 0 ? 1 : size)) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            return nullptr;
        }
        handler();
    }
}

void* AllocateOrThrow(std::size_t size) {
    void* const block = Allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

#endif
