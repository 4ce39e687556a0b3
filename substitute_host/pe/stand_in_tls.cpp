// TLS slots: a process-wide allocation of indexes, each thread's values in its TEB.
//
// Left out: nothing of the four functions; the limit is Windows' 1,088 unless a host lowers it.
#include <mutex>
#include <vector>

#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

std::mutex guard;
std::vector<bool> taken(WindowsTlsSlots, false);
std::size_t limit = WindowsTlsSlots;

}  // namespace

void LimitTlsSlots(std::size_t slots) {
    const std::lock_guard lock(guard);
    limit = std::min(slots, WindowsTlsSlots);
}

std::size_t TlsSlotsInUse() {
    const std::lock_guard lock(guard);
    return static_cast<std::size_t>(std::count(taken.begin(), taken.end(), true));
}

DWORD VELMORANT_STAND_IN TlsAlloc() {
    const std::lock_guard lock(guard);
    for (DWORD index = 0; index < limit; ++index) {
        if (!taken[index]) {
            taken[index] = true;
            // A new slot reads as null on every thread, whatever an earlier owner left there.
            pe::ForEachTeb([index](std::uint8_t* teb) { pe::TlsSlot(teb, index) = nullptr; });
            return index;
        }
    }
    pe::LastErrorValue() = ERROR_NO_MORE_ITEMS;
    return TLS_OUT_OF_INDEXES;
}

BOOL VELMORANT_STAND_IN TlsFree(DWORD index) {
    const std::lock_guard lock(guard);
    if (index >= WindowsTlsSlots || !taken[index]) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    taken[index] = false;
    return TRUE;
}

void* VELMORANT_STAND_IN TlsGetValue(DWORD index) {
    if (index >= WindowsTlsSlots) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // Success clears the last error, so that a null value can be told from a failure.
    pe::LastErrorValue() = ERROR_SUCCESS;
    return pe::TlsSlot(pe::CurrentTeb(), index);
}

BOOL VELMORANT_STAND_IN TlsSetValue(DWORD index, void* value) {
    if (index >= WindowsTlsSlots) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    pe::TlsSlot(pe::CurrentTeb(), index) = value;
    return TRUE;
}

}  // namespace standin
