#include "support/counted_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
std::atomic<long> refused{0};
}  // namespace

void* operator new(std::size_t size) {
    const long made = ++allocations;
    if (made == refused.load()) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
// Counted and refused as the plain one; replaced with it so that every block comes from malloc
// and goes back through free, as a sanitiser checking pairs expects.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace counted_allocation {

long so_far() {
    return allocations.load();
}

void refuse(long nth) {
    refused = nth == 0 ? 0 : allocations.load() + nth;
}

}  // namespace counted_allocation
