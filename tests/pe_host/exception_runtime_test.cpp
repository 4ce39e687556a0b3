// The shipping DLL's own exception records and exception memory (in place of its C++
// runtime's), called in the DLL as the PE host loads it, as the runtime calls them on a throw:
// the allocation of the exception, the thread's records, the release after its catch.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "allocation_refusal.h"
#include "gtest/gtest.h"
#include "pe_host/shipping_dll.h"

namespace {

// The runtime's layout of one thread's records.
struct ExceptionRecords {
    void* caughtExceptions;
    unsigned uncaughtExceptions;
};

// The runtime's header before each thrown object, and a dependent exception's whole record:
// 96 bytes on i686.
constexpr std::size_t RuntimeHeader = 96;

class ExceptionRuntimeDll : public ShippingDll {
public:
    void* allocate(std::size_t size) const {
        return function<void*(std::size_t)>("__cxa_allocate_exception")(size);
    }
    void release(void* object) const { function<void(void*)>("__cxa_free_exception")(object); }
    void* allocateDependent() const {
        return function<void*()>("__cxa_allocate_dependent_exception")();
    }
    void releaseDependent(void* record) const {
        function<void(void*)>("__cxa_free_dependent_exception")(record);
    }
    ExceptionRecords* records() const {
        return function<ExceptionRecords*()>("__cxa_get_globals")();
    }
};

// Every allocation the DLL makes while it lives is refused, as when memory has run out.
class MemoryGone {
public:
    MemoryGone() { refusal::RefuseFrom(1); }
    ~MemoryGone() { refusal::RefuseNone(); }
    MemoryGone(const MemoryGone&) = delete;
    MemoryGone& operator=(const MemoryGone&) = delete;

private:
    const refusal::PluginCode plugin;
};

TEST(ExceptionRuntime, AThreadTakingOverAnEndedThreadsEntryStartsWithNoRecords) {
    const ExceptionRuntimeDll dll;
    int caught = 0;
    void* left = nullptr;
    dll.onGameThread([&] {
        left = dll.allocate(8);
        // The thread ends while it handles exceptions: one caught, one on its way.
        ExceptionRecords* const records = dll.records();
        records->caughtExceptions = &caught;
        records->uncaughtExceptions = 1;
    });
    dll.onGameThread([&] {
        void* const object = dll.allocate(8);
        const ExceptionRecords* const records = dll.records();
        EXPECT_EQ(records->caughtExceptions, nullptr);
        EXPECT_EQ(records->uncaughtExceptions, 0u);
        dll.release(object);
    });
    dll.release(left);
}

// More threads over a game's run than the records have entries, each ending while it handles
// an exception: each must find records of its own, empty. An entry not given back at a
// thread's end leaves a later thread waiting for one for good: the alarm ends that run.
TEST(ExceptionRuntimeDeathTest, EveryThreadThatEndsGivesItsRecordsBack) {
    EXPECT_EXIT(
        {
            ::alarm(60);
            const ExceptionRuntimeDll dll;
            for (int thread = 0; thread < 100; ++thread) {
                dll.onGameThread([&] {
                    static_cast<void>(dll.allocate(8));
                    ExceptionRecords* const records = dll.records();
                    if (records->caughtExceptions != nullptr || records->uncaughtExceptions != 0) {
                        std::fprintf(stderr, "thread %d found another thread's records\n", thread);
                        std::_Exit(2);
                    }
                    records->uncaughtExceptions = 1;
                });
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// The runtime reads fields of a new exception's header that it never wrote: every header
// starts zeroed, also where the memory was another exception's a moment before.
TEST(ExceptionRuntime, TheHeaderOfEveryExceptionStartsZeroed) {
    const ExceptionRuntimeDll dll;
    const struct {
        const char* name;
        bool memoryGone;
        bool dependent;
    } cases[] = {
        {"thrown object", false, false},
        {"thrown object, memory gone", true, false},
        {"dependent exception", false, true},
        {"dependent exception, memory gone", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<MemoryGone> memoryGone;
        if (c.memoryGone) {
            memoryGone.emplace();
        }
        const auto header = [&](void* allocated) {
            return static_cast<unsigned char*>(allocated) - (c.dependent ? 0 : RuntimeHeader);
        };
        for (int round = 0; round < 2; ++round) {
            void* const allocated = c.dependent ? dll.allocateDependent() : dll.allocate(8);
            ASSERT_NE(allocated, nullptr);
            unsigned char* const bytes = header(allocated);
            EXPECT_TRUE(
                std::all_of(bytes, bytes + RuntimeHeader, [](unsigned char b) { return b == 0; }))
                << "round " << round;
            std::memset(bytes, 0xA5, RuntimeHeader);
            if (c.dependent) {
                dll.releaseDependent(allocated);
            } else {
                dll.release(allocated);
            }
        }
    }
}

// One exception after another without memory, each from the reserve: a slot not given back
// makes the reserve run out at the 17th (the alarm ends a run left waiting for one).
TEST(ExceptionRuntimeDeathTest, ReserveSlotsAreGivenBack) {
    EXPECT_EXIT(
        {
            ::alarm(60);
            const ExceptionRuntimeDll dll;
            const MemoryGone memoryGone;
            for (int i = 0; i < 10000; ++i) {
                dll.release(dll.allocate(8));
                dll.releaseDependent(dll.allocateDependent());
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
