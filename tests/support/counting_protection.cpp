/*
 * Stands in for the memory protection calls of patch: lift_protection and restore_protection
 * append each call to one record kept in a function-local static and guarded by its mutex, and a
 * test reads or clears that record through protection_record.
 */
#include "support/counting_protection.h"

#include <mutex>

#include "memory/protection_change.h"

namespace {

struct record {
    std::mutex mutex;
    std::vector<protection_call> calls;
    bool refuse = false;
};

record& the_record() {
    static record instance;
    return instance;
}

}  // namespace

void protection_record::clear() {
    const std::lock_guard lock(the_record().mutex);
    the_record().calls.clear();
}

std::vector<protection_call> protection_record::calls() {
    const std::lock_guard lock(the_record().mutex);
    return the_record().calls;
}

void protection_record::refuse_lifts(bool refuse) {
    const std::lock_guard lock(the_record().mutex);
    the_record().refuse = refuse;
}

namespace patch {

std::optional<platform::protection> lift_protection(std::uintptr_t start, std::size_t length) {
    const std::lock_guard lock(the_record().mutex);
    the_record().calls.push_back({true, start, length});
    // The call is recorded before the refusal, so a refused lift still shows up in calls().
    if (the_record().refuse) {
        return std::nullopt;
    }
    return 0x40;
}

void restore_protection(std::uintptr_t start, std::size_t length, platform::protection) {
    const std::lock_guard lock(the_record().mutex);
    the_record().calls.push_back({false, start, length});
}

}  // namespace patch
