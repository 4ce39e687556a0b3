// The shipping DLL's own thread library (the POSIX thread calls of its C++ runtime), called in
// the DLL as the PE host loads it, at its preferred base and above 2 GiB. The DLL is the one the
// command line names (CTest names the shipping DLL).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "pe/high_placement.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe_host/shipping_dll.h"

namespace {

// The runtime's mutex values before first use: its static initialisers (MinGW-w64's
// pthread.h), and the attribute type of a recursive mutex.
using Mutex = std::intptr_t;
constexpr Mutex NormalInitialiser = -1;
constexpr Mutex ErrorCheckInitialiser = -2;
constexpr Mutex RecursiveInitialiser = -3;
using MutexAttributes = unsigned;
constexpr MutexAttributes Recursive = 2;
using Key = unsigned;
using Condition = std::intptr_t;
constexpr Condition ConditionInitialiser = -1;

// The DLL with its thread library's calls.
class ThreadLibraryDll : public ShippingDll {
public:
    int lock(Mutex* mutex) const { return function<int(Mutex*)>("pthread_mutex_lock")(mutex); }
    int unlock(Mutex* mutex) const { return function<int(Mutex*)>("pthread_mutex_unlock")(mutex); }
    int init(Mutex* mutex, const MutexAttributes* attributes) const {
        return function<int(Mutex*, const MutexAttributes*)>("pthread_mutex_init")(mutex,
                                                                                   attributes);
    }
    int destroy(Mutex* mutex) const {
        return function<int(Mutex*)>("pthread_mutex_destroy")(mutex);
    }
    Key createKey(void (*destructor)(void*) = nullptr) const {
        Key key = 0;
        EXPECT_EQ(function<int(Key*, void (*)(void*))>("pthread_key_create")(&key, destructor), 0);
        return key;
    }
    void* value(Key key) const { return function<void*(Key)>("pthread_getspecific")(key); }
    int setValue(Key key, const void* value) const {
        return function<int(Key, const void*)>("pthread_setspecific")(key, value);
    }
    int wait(Condition* condition, Mutex* mutex) const {
        return function<int(Condition*, Mutex*)>("pthread_cond_wait")(condition, mutex);
    }
    int broadcast(Condition* condition) const {
        return function<int(Condition*)>("pthread_cond_broadcast")(condition);
    }
};

// The DLL calls a value's destructor as Windows code calls: cdecl, on a stack aligned to 4.
std::atomic<int> destructions{0};
std::atomic<void*> destroyed{nullptr};
__attribute__((cdecl, force_align_arg_pointer)) void CountDestruction(void* value) {
    destroyed = value;
    ++destructions;
}

constexpr std::uintptr_t TwoGiB = 0x80000000;

class ThreadLibraryTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { pe::PlaceAboveTwoGiB(GetParam()); }
    void TearDown() override { pe::PlaceAboveTwoGiB(false); }

    // Every run of the PE host's stand-ins that takes a lock the caller already holds stops
    // with this line: the second lock waited on the first.
    static constexpr const char* SelfDeadlock =
        "pe host: AcquireSRWLockExclusive by the thread that holds the lock";
};

TEST_P(ThreadLibraryTest, TheDllLiesWhereItWasPlaced) {
    const ThreadLibraryDll dll;
    EXPECT_EQ(dll.base() >= TwoGiB, GetParam());
}

TEST_P(ThreadLibraryTest, EachKeyHasATlsIndexOfItsOwnAndUnloadGivesEveryOneBack) {
    const std::size_t beforeLoad = standin::TlsSlotsInUse();
    ThreadLibraryDll dll;
    const std::size_t afterLoad = standin::TlsSlotsInUse();
    int values[3] = {};
    std::set<Key> keys;
    for (int& value : values) {
        const Key key = dll.createKey();
        keys.insert(key);
        EXPECT_EQ(dll.setValue(key, &value), 0);
    }
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(standin::TlsSlotsInUse(), afterLoad + 3);
    int i = 0;
    for (const Key key : keys) {
        EXPECT_EQ(dll.value(key), &values[i++]);
    }
    dll.unload();
    EXPECT_EQ(standin::TlsSlotsInUse(), beforeLoad);
}

TEST_P(ThreadLibraryTest, ReadingOrWritingAValueLeavesTheThreadsLastError) {
    const ThreadLibraryDll dll;
    const Key key = dll.createKey();
    int value = 0;
    const struct {
        const char* name;
        void (*call)(const ThreadLibraryDll&, Key, const void*);
    } cases[] = {
        {"read", [](const ThreadLibraryDll& d, Key k, const void*) { d.value(k); }},
        {"write", [](const ThreadLibraryDll& d, Key k, const void* v) { d.setValue(k, v); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin::SetLastError(0x2A);
        c.call(dll, key, &value);
        EXPECT_EQ(standin::GetLastError(), 0x2Au);
    }
}

// A lock that fails to exclude shows as a second lock by its holder that does not wait: in the
// PE host, a wait on oneself stops the run.
TEST_P(ThreadLibraryTest, ALockedMutexMadeFromTheStaticInitialisersStopsItsHolder) {
    for (const Mutex initialiser : {NormalInitialiser, ErrorCheckInitialiser}) {
        SCOPED_TRACE(initialiser);
        EXPECT_EXIT(
            {
                const ThreadLibraryDll dll;
                Mutex mutex = initialiser;
                dll.lock(&mutex);
                dll.unlock(&mutex);
                dll.lock(&mutex);
                dll.lock(&mutex);
                std::_Exit(0);
            },
            testing::ExitedWithCode(1), SelfDeadlock);
    }
}

TEST_P(ThreadLibraryTest, AMutexFromTheRecursiveInitialiserIsLockedAgainByItsOwner) {
    EXPECT_EXIT(
        {
            const ThreadLibraryDll dll;
            Mutex mutex = RecursiveInitialiser;
            for (int round = 0; round < 2; ++round) {
                dll.lock(&mutex);
                dll.lock(&mutex);
                dll.unlock(&mutex);
                dll.unlock(&mutex);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// More mutexes are made and destroyed over a library's life than it has records for: each
// destroy gives its record back, so a mutex made afterwards still excludes, and one made
// recursive still lets its owner in.
TEST_P(ThreadLibraryTest, DestroyedMutexesGiveTheirRecordsBack) {
    const MutexAttributes recursive = Recursive;
    EXPECT_EXIT(
        {
            const ThreadLibraryDll dll;
            for (int i = 0; i < 100; ++i) {
                Mutex mutex = 0;
                dll.init(&mutex, i % 2 == 0 ? nullptr : &recursive);
                dll.lock(&mutex);
                dll.unlock(&mutex);
                dll.destroy(&mutex);
            }
            Mutex owned = 0;
            dll.init(&owned, &recursive);
            dll.lock(&owned);
            dll.lock(&owned);
            Mutex normal = 0;
            dll.init(&normal, nullptr);
            dll.lock(&normal);
            dll.lock(&normal);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), SelfDeadlock);
}

TEST_P(ThreadLibraryTest, AGameThreadThatEndsHasItsValuesDestroyed) {
    const ThreadLibraryDll dll;
    const Key key = dll.createKey(&CountDestruction);
    int value = 0;
    destructions = 0;
    dll.onGameThread([&] { EXPECT_EQ(dll.setValue(key, &value), 0); });
    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(destroyed, &value);
    dll.onGameThread([] {});
    EXPECT_EQ(destructions, 1) << "a thread that set no value has none destroyed";
}

// A recursive mutex held twice across a wait: held twice when the wait returns, by the same
// thread. A hold lost shows as another thread taking the mutex before its last unlock; a hold
// gained, as that thread never taking it (the alarm ends the run); an owner forgotten, as the
// holder's next lock waiting on itself.
TEST_P(ThreadLibraryTest, AMutexHeldAcrossAConditionWaitIsHeldAsOftenWhenTheWaitReturns) {
    EXPECT_EXIT(
        {
            ::alarm(60);
            const ThreadLibraryDll dll;
            Mutex mutex = RecursiveInitialiser;
            Condition condition = ConditionInitialiser;
            dll.lock(&mutex);
            dll.lock(&mutex);
            std::thread waker([&] {
                pe::EnterWindowsThread();
                dll.lock(&mutex);
                dll.broadcast(&condition);
                dll.unlock(&mutex);
            });
            dll.wait(&condition, &mutex);
            waker.join();
            dll.lock(&mutex);
            dll.unlock(&mutex);
            std::atomic<bool> started{false};
            std::atomic<bool> taken{false};
            std::thread taker([&] {
                pe::EnterWindowsThread();
                started = true;
                dll.lock(&mutex);
                taken = true;
                dll.unlock(&mutex);
            });
            while (!started) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dll.unlock(&mutex);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (taken) {
                std::fputs("another thread took the mutex while it was held once more\n", stderr);
                std::_Exit(2);
            }
            dll.unlock(&mutex);
            taker.join();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Placements, ThreadLibraryTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AboveTwoGiB" : "AtItsPreferredBase";
                         });

}  // namespace
