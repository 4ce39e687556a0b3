#include "array_allocation_watch.h"

#include <new>
#include <utility>

namespace {

struct watch {
    std::size_t size = 0;
    std::function<void(char*)> action;
};

watch& the_watch() {
    static watch instance;
    return instance;
}

}  // namespace

// Every array form goes to the plain one, so that a block and its release are of one kind
// whichever forms made and freed it, as a sanitiser checking pairs expects.
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    void* const block = ::operator new(size, std::nothrow);
    if (watch& watched = the_watch(); block != nullptr && watched.action && watched.size == size) {
        const auto action = std::exchange(watched.action, nullptr);
        action(static_cast<char*>(block));
    }
    return block;
}
void operator delete[](void* block) noexcept {
    ::operator delete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    ::operator delete(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}

namespace array_allocation_watch {

void on_next(std::size_t size, std::function<void(char*)> action) {
    the_watch() = {size, std::move(action)};
}

}  // namespace array_allocation_watch
