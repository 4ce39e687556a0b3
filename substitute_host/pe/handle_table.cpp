/*
 * One mutex guards both the map from handle value to object and the counter for new handles.
 * Handles start at 0x40 and rise by four. A closed handle's value is not handed out again, so a
 * stale handle finds nothing instead of a newer object.
 */
#include "pe/handle_table.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace standin {

namespace {

std::mutex guard;
std::map<std::uintptr_t, KernelObject> objects;
std::uintptr_t nextHandle = 0x40;

}  // namespace

win::HANDLE AddHandle(KernelObject object) {
    const std::lock_guard lock(guard);
    const std::uintptr_t handle = nextHandle;
    nextHandle += 4;
    objects.emplace(handle, object);
    return reinterpret_cast<win::HANDLE>(handle);
}

std::optional<KernelObject> ObjectOf(win::HANDLE handle) {
    const std::lock_guard lock(guard);
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    // Answers with a copy of the object, so the caller holds it without the lock.
    return found == objects.end() ? std::nullopt : std::optional(found->second);
}

std::optional<KernelObject> RemoveHandle(win::HANDLE handle) {
    const std::lock_guard lock(guard);
    const auto found = objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == objects.end()) {
        return std::nullopt;
    }
    // Copied out before the erase, so the object outlives its map entry.
    KernelObject object = found->second;
    objects.erase(found);
    return object;
}

std::size_t OpenHandles() {
    const std::lock_guard lock(guard);
    return objects.size();
}

}  // namespace standin
