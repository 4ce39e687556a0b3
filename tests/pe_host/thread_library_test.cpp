// The shipping DLL's own thread library (the POSIX thread calls of its C++ runtime), called in
// the DLL as the PE host loads it, at its preferred base and above 2 GiB. The DLL is the one the
// command line names (CTest names the shipping DLL). It exports nothing: the functions are found
// through the linker's map beside it.
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "pe/high_placement.h"
#include "pe/image_file.h"
#include "pe/pe_module.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"
#include "support/library_argument.h"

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

// Where each function lies when the image has its preferred base, from the linker's map.
std::map<std::string, std::uint32_t> MappedFunctions() {
    const std::string& dll = LibraryArgument();
    const std::string mapPath = dll.substr(0, dll.rfind('.')) + ".map";
    std::ifstream map(mapPath);
    EXPECT_TRUE(map) << "no " << mapPath << ": build the windows-x86 preset first";
    const std::regex symbol(R"(^\s+0x([0-9a-f]{8})\s+(pthread_\w+)\s*$)");
    std::map<std::string, std::uint32_t> functions;
    for (std::string line; std::getline(map, line);) {
        std::smatch match;
        if (std::regex_match(line, match, symbol)) {
            functions[match[2]] = static_cast<std::uint32_t>(std::stoul(match[1], nullptr, 16));
        }
    }
    return functions;
}

// The shipping DLL, loaded, with its thread library's functions at their loaded addresses.
class ShippingDll {
public:
    ShippingDll() : module(std::make_unique<pe::PeModule>(LibraryArgument())) {
        const auto preferred =
            static_cast<std::uint32_t>(pe::ReadImageFile(LibraryArgument()).headers.imageBase);
        for (const auto& [name, address] : MappedFunctions()) {
            functions[name] = address - preferred + static_cast<std::uint32_t>(module->base());
        }
    }

    std::uintptr_t base() const { return module->base(); }
    void unload() { module.reset(); }

    template <typename Function>
    Function* function(const std::string& name) const {
        const auto found = functions.find(name);
        if (found == functions.end()) {
            ADD_FAILURE() << name << " is not in the DLL's map";
            return nullptr;
        }
        return reinterpret_cast<Function*>(static_cast<std::uintptr_t>(found->second));
    }

    int lock(Mutex* mutex) const { return function<int(Mutex*)>("pthread_mutex_lock")(mutex); }
    int unlock(Mutex* mutex) const { return function<int(Mutex*)>("pthread_mutex_unlock")(mutex); }
    int init(Mutex* mutex, const MutexAttributes* attributes) const {
        return function<int(Mutex*, const MutexAttributes*)>("pthread_mutex_init")(mutex,
                                                                                   attributes);
    }
    int destroy(Mutex* mutex) const {
        return function<int(Mutex*)>("pthread_mutex_destroy")(mutex);
    }
    Key createKey() const {
        Key key = 0;
        EXPECT_EQ(function<int(Key*, void (*)(void*))>("pthread_key_create")(&key, nullptr), 0);
        return key;
    }
    void* value(Key key) const { return function<void*(Key)>("pthread_getspecific")(key); }
    int setValue(Key key, const void* value) const {
        return function<int(Key, const void*)>("pthread_setspecific")(key, value);
    }

private:
    std::unique_ptr<pe::PeModule> module;
    std::map<std::string, std::uint32_t> functions;
};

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
    const ShippingDll dll;
    EXPECT_EQ(dll.base() >= TwoGiB, GetParam());
}

TEST_P(ThreadLibraryTest, EachKeyHasATlsIndexOfItsOwnAndUnloadGivesEveryOneBack) {
    const std::size_t beforeLoad = standin::TlsSlotsInUse();
    ShippingDll dll;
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
    const ShippingDll dll;
    const Key key = dll.createKey();
    int value = 0;
    const struct {
        const char* name;
        void (*call)(const ShippingDll&, Key, const void*);
    } cases[] = {
        {"read", [](const ShippingDll& d, Key k, const void*) { d.value(k); }},
        {"write", [](const ShippingDll& d, Key k, const void* v) { d.setValue(k, v); }},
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
                const ShippingDll dll;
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
            const ShippingDll dll;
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
            const ShippingDll dll;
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

INSTANTIATE_TEST_SUITE_P(Placements, ThreadLibraryTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "AboveTwoGiB" : "AtItsPreferredBase";
                         });

}  // namespace
