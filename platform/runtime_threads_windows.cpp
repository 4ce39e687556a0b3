// The POSIX thread calls that the MinGW-w64 C++ runtime makes, answered with Windows' own
// slim locks and condition variables. The runtime's usual thread library records every thread
// that takes a lock (a TLS index, a duplicated thread handle and an event, released only when
// the thread ends) and never gives its TLS index back: a library that carries it statically and
// is loaded and unloaded again and again runs the host out of TLS indexes. Here each lock,
// condition and once-flag lives in this image and needs no kernel object, so nothing outlives
// an unload but what release_thread_library gives back.
#if defined(_WIN32)

#include <pthread.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <type_traits>

#include "platform/process_end.h"
#include "platform/runtime_threads.h"

namespace {

// A mutex as the runtime uses them: normal, or recursive when made from the recursive
// static initialiser.
struct Lock {
    SRWLOCK slim = SRWLOCK_INIT;
    std::atomic<DWORD> owner{0};
    unsigned depth = 0;
    bool recursive = false;
    std::atomic<bool> taken{false};
};

struct Condition {
    CONDITION_VARIABLE variable = CONDITION_VARIABLE_INIT;
    std::atomic<bool> taken{false};
};

// The runtime pieces use a handful of each; should they ever use more, the rest share one
// recursive lock (and one condition), which still excludes, only more widely.
constexpr std::size_t Capacity = 32;
std::array<Lock, Capacity> locks;
std::array<Condition, Capacity> conditions;
Lock sharedLock{.recursive = true};
Condition sharedCondition;

template <typename Record>
Record* Claim(std::array<Record, Capacity>& records, Record& shared) {
    for (Record& record : records) {
        if (!record.taken.exchange(true, std::memory_order_acquire)) {
            return &record;
        }
    }
    return &shared;
}

template <typename Record>
void Unclaim(Record* record, Record& shared) {
    if (record != &shared) {
        record->taken.store(false, std::memory_order_release);
    }
}

// A pthread_mutex_t or pthread_cond_t holds one of the runtime's static initialisers until
// first use, then the address of its record. The initialisers are small negative numbers, but
// a record's address can be "negative" too: in a large-address-aware host the library and its
// records may lie above 2 GiB. So only the initialisers themselves count as unused.
bool IsStaticInitialiser(intptr_t value) {
    return value == GENERIC_INITIALIZER || value == GENERIC_ERRORCHECK_INITIALIZER ||
           value == GENERIC_RECURSIVE_INITIALIZER;
}

template <typename Record>
Record* RecordOf(intptr_t* slot, std::array<Record, Capacity>& records, Record& shared) {
    std::atomic_ref<intptr_t> value(*slot);
    intptr_t seen = value.load(std::memory_order_acquire);
    if (!IsStaticInitialiser(seen)) {
        return reinterpret_cast<Record*>(seen);
    }
    Record* const record = Claim(records, shared);
    if constexpr (std::is_same_v<Record, Lock>) {
        if (record != &shared) {
            record->recursive = seen == GENERIC_RECURSIVE_INITIALIZER;
        }
    }
    if (value.compare_exchange_strong(seen, reinterpret_cast<intptr_t>(record),
                                      std::memory_order_acq_rel)) {
        return record;
    }
    Unclaim(record, shared);
    return reinterpret_cast<Record*>(seen);
}

Lock* LockOf(pthread_mutex_t* mutex) {
    return RecordOf(mutex, locks, sharedLock);
}

Condition* ConditionOf(pthread_cond_t* condition) {
    return RecordOf(condition, conditions, sharedCondition);
}

// Every once-flag waits on this pair while another thread runs its function.
SRWLOCK onceLock = SRWLOCK_INIT;
CONDITION_VARIABLE onceDone = CONDITION_VARIABLE_INIT;
constexpr long OnceRunning = 1;
constexpr long OnceDone = 2;

struct Key {
    DWORD index;
    void (*destructor)(void*);
};
// The runtime creates one key (emulated thread-local storage) per load.
constexpr std::size_t KeyCapacity = 8;
SRWLOCK keysLock = SRWLOCK_INIT;
std::array<Key, KeyCapacity> keys;
std::size_t keyCount = 0;

}  // namespace

extern "C" {

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
    if (attributes != nullptr && (*attributes & 3) == PTHREAD_MUTEX_RECURSIVE) {
        *mutex = GENERIC_RECURSIVE_INITIALIZER;
    } else {
        *mutex = GENERIC_INITIALIZER;
    }
    LockOf(mutex);
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t* mutex) {
    if (!IsStaticInitialiser(*mutex)) {
        Unclaim(reinterpret_cast<Lock*>(*mutex), sharedLock);
    }
    *mutex = GENERIC_INITIALIZER;
    return 0;
}

// When the process is ending the calling thread is its last, and a thread that is gone may
// have held the lock: the runtime's teardown (the unwinder's frame list) goes ahead unlocked.
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (platform::process_ending()) {
        return 0;
    }
    Lock& lock = *LockOf(mutex);
    const DWORD self = ::GetCurrentThreadId();
    if (lock.recursive && lock.owner.load(std::memory_order_relaxed) == self) {
        ++lock.depth;
        return 0;
    }
    ::AcquireSRWLockExclusive(&lock.slim);
    lock.owner.store(self, std::memory_order_relaxed);
    lock.depth = 1;
    return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    if (platform::process_ending()) {
        return 0;
    }
    Lock& lock = *LockOf(mutex);
    if (--lock.depth == 0) {
        lock.owner.store(0, std::memory_order_relaxed);
        ::ReleaseSRWLockExclusive(&lock.slim);
    }
    return 0;
}

// The caller holds `mutex` once; a recursive hold is given up whole and taken back whole.
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    Lock& lock = *LockOf(mutex);
    const unsigned depth = lock.depth;
    lock.depth = 0;
    lock.owner.store(0, std::memory_order_relaxed);
    ::SleepConditionVariableSRW(&ConditionOf(condition)->variable, &lock.slim, INFINITE, 0);
    lock.owner.store(::GetCurrentThreadId(), std::memory_order_relaxed);
    lock.depth = depth;
    return 0;
}

int pthread_cond_broadcast(pthread_cond_t* condition) {
    ::WakeAllConditionVariable(&ConditionOf(condition)->variable);
    return 0;
}

int pthread_once(pthread_once_t* once, void (*function)()) {
    std::atomic_ref<long> state(*once);
    if (state.load(std::memory_order_acquire) == OnceDone) {
        return 0;
    }
    ::AcquireSRWLockExclusive(&onceLock);
    while (state.load(std::memory_order_relaxed) == OnceRunning) {
        ::SleepConditionVariableSRW(&onceDone, &onceLock, INFINITE, 0);
    }
    if (state.load(std::memory_order_relaxed) != OnceDone) {
        state.store(OnceRunning, std::memory_order_relaxed);
        ::ReleaseSRWLockExclusive(&onceLock);
        function();
        ::AcquireSRWLockExclusive(&onceLock);
        state.store(OnceDone, std::memory_order_release);
        ::WakeAllConditionVariable(&onceDone);
    }
    ::ReleaseSRWLockExclusive(&onceLock);
    return 0;
}

int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    ::AcquireSRWLockExclusive(&keysLock);
    int result = EAGAIN;
    if (keyCount < keys.size()) {
        const DWORD index = ::TlsAlloc();
        if (index != TLS_OUT_OF_INDEXES) {
            keys[keyCount] = {index, destructor};
            *key = static_cast<pthread_key_t>(keyCount++);
            result = 0;
        }
    }
    ::ReleaseSRWLockExclusive(&keysLock);
    return result;
}

// Thread-specific values are read on the way to a throw: the host's last-error code is kept.
void* pthread_getspecific(pthread_key_t key) {
    const DWORD error = ::GetLastError();
    void* const value = ::TlsGetValue(keys[key].index);
    ::SetLastError(error);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value) {
    const DWORD error = ::GetLastError();
    const BOOL stored = ::TlsSetValue(keys[key].index, const_cast<void*>(value));
    ::SetLastError(error);
    return stored ? 0 : ENOMEM;
}

}  // extern "C"

namespace platform {

void release_thread_values() {
    ::AcquireSRWLockShared(&keysLock);
    const std::size_t count = keyCount;
    ::ReleaseSRWLockShared(&keysLock);
    for (std::size_t i = 0; i < count; ++i) {
        void* const value = ::TlsGetValue(keys[i].index);
        if (value != nullptr && keys[i].destructor != nullptr) {
            ::TlsSetValue(keys[i].index, nullptr);
            keys[i].destructor(value);
        }
    }
}

void release_thread_library() {
    release_thread_values();
    ::AcquireSRWLockExclusive(&keysLock);
    for (std::size_t i = 0; i < keyCount; ++i) {
        ::TlsFree(keys[i].index);
    }
    keyCount = 0;
    ::ReleaseSRWLockExclusive(&keysLock);
}

}  // namespace platform

#endif
