/*
 * Tests events that run handler lists before and after a host routine, and hook the routine's call
 * site on their first accepted registration. Each test lays a call to host_callee<2> at a site of
 * the host image and registers handlers. It then runs the site, or calls Dispatch directly, and
 * compares the shared call log. protection_record and image snapshots show whether and where the
 * site was patched. RefList values come in groups of five, a site then a build; the fixture
 * requires build 1001 before any event is used. ListEvent events never install anything, so they
 * test list order, copying, exceptions and duplicates alone.
 */
#include "hooks/base_event.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hooks/hook_store.h"
#include "host/host_build.h"
#include "support/counting_protection.h"
#include "support/host_image.h"

using host::HostBuild;

namespace {

using Log = std::vector<std::string>;
using plugin::ArgPick;
using plugin::ArgTypes;
using plugin::BaseEventI;
using plugin::HookStore;
using plugin::RefList;

// Handlers take no arguments and return nothing; the RefList groups decide which site, if any, is
// hooked for the running build.
template <std::uint32_t... Refs>
using Event = BaseEventI<patch::function_hooker, RefList<Refs...>, ArgPick<ArgTypes<>>, void()>;

// Never installs anything (no host has build 9999): for what happens on the lists alone.
using ListEvent = Event<0x00600400, 9999, 0, 0, 0>;

// The address a site hooked by an event calls: call_hooks of the manager for that site with
// signature void*(). Tests compare site bytes with a call to it.
template <std::uint32_t Site>
std::uintptr_t callHooksOf() {
    using Hooker = patch::function_hooker<patch::scoped_call, Site, void*()>;
    return reinterpret_cast<std::uintptr_t>(&Hooker::base_type::manager_type::call_hooks);
}

// The name is copied into each closure, so every handler made here is a lambda, which the
// duplicate tests show is never dropped as equal to another.
std::function<void()> logging(std::string name) {
    return [name] { call_log().push_back(name); };
}
// Plain functions, unlike lambdas, are recognised when registered twice; the duplicate tests need
// two distinct ones.
void plainA() {
    call_log().push_back("plain A");
}
void plainB() {
    call_log().push_back("plain B");
}

// The routine Dispatch wraps in the list-only tests; its result must come back out of Dispatch
// unchanged.
void* hostRoutine() {
    call_log().push_back("host");
    return host_callee_result(3);
}

class BaseEventTest : public testing::Test {
protected:
    // Clearing both records here keeps one test's calls and protection changes out of the next
    // test's expectations.
    void SetUp() override {
        ASSERT_TRUE(host_image().valid());
        // As at start-up, the build is known before any event is used.
        ASSERT_EQ(HostBuild(), 1001u);
        call_log().clear();
        protection_record::clear();
    }

    // Gives the site a fresh call to host_callee<2>, so each case starts from unhooked bytes.
    // Clearing the log afterwards leaves only the calls of later runs.
    static void laySite(std::uint32_t site) {
        host_image().lay_call_site(site, reinterpret_cast<std::uintptr_t>(&host_callee<2>));
        call_log().clear();
    }
};

TEST_F(BaseEventTest, TheFirstAcceptedRegistrationHooksTheSiteOnce) {
    constexpr std::uint32_t site = 0x00600300;
    laySite(site);
    Event<site, 1001, 0, 0, 0> event;
    // An empty std::function is rejected before anything is hooked, so patched stays false.
    event.AddHandler(event.after, {}, 0);
    EXPECT_FALSE(event.patched) << "an empty handler was accepted";

    // The first accepted handler hooks the site: its bytes become a call to the manager's
    // call_hooks.
    event.AddHandler(event.after, logging("after"), 0);
    EXPECT_TRUE(event.patched);
    EXPECT_EQ(host_image().site_bytes(site),
              game_code::Call(host_image().at(site), callHooksOf<site>()));

    // Later registrations, on either list, must not lift protection again, so the record stays
    // empty.
    protection_record::clear();
    event.AddHandler(event.before, logging("before"), 0);
    event.AddHandler(event.after, logging("after again"), 0);
    EXPECT_TRUE(protection_record::calls().empty()) << "the site was touched again";

    EXPECT_EQ(host_image().run_site(site), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"before", "callee 2", "after", "after again"}));
}

// The event's hook alone on its site, and the same site shared with another hook registered
// before or after it, or removed again: the handlers keep their order around the host's routine,
// whose result reaches the host.
TEST_F(BaseEventTest, AnotherHookOnTheSiteRunsInItsPlaceAroundTheHandlers) {
    struct Case {
        std::string name;
        bool otherFirst;
        bool otherRemoved;
        Log ran;
    };
    // The hook registered later wraps the one registered before it. With the other hook last it
    // runs outermost; with it first, the event's handlers enclose it. Removing it restores the
    // event's own order.
    const Case cases[] = {
        {"the event's hook alone", false, true, {"before", "callee 2", "after"}},
        {"another hook registered after it",
         false,
         false,
         {"other in", "before", "callee 2", "after", "other out"}},
        {"another hook registered before it",
         true,
         false,
         {"before", "other in", "callee 2", "other out", "after"}},
        {"another hook registered before it and removed",
         true,
         true,
         {"before", "callee 2", "after"}},
    };
    constexpr std::uint32_t site = 0x00600380;
    using Hooker = patch::function_hooker<patch::scoped_call, site, void*()>;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        laySite(site);
        auto other = std::make_unique<Hooker>();
        // The other hook only passes through to next and returns its result, so the log order
        // alone shows where it sits.
        const auto hookOther = [&] {
            other->install([](const std::function<void*()>& next) {
                call_log().push_back("other in");
                void* const result = next();
                call_log().push_back("other out");
                return result;
            });
        };
        {
            if (c.otherFirst) {
                hookOther();
            }
            Event<site, 1001, 0, 0, 0> event;
            event.AddHandler(event.before, logging("before"), 0);
            event.AddHandler(event.after, logging("after"), 0);
            if (!c.otherFirst) {
                hookOther();
            }
            if (c.otherRemoved) {
                other.reset();
            }
            // Two passes show the order holds on repeated runs, not only on the first run after
            // hooking.
            for (int pass = 1; pass <= 2; ++pass) {
                SCOPED_TRACE("pass " + std::to_string(pass));
                call_log().clear();
                EXPECT_EQ(host_image().run_site(site), host_callee_result(2));
                EXPECT_EQ(call_log(), c.ran);
            }
            // The event's stored hooker has this same Hooker type and sits in HookStore<Hooker>.
            // Clearing it while the event is still alive leaves no stored hooker of this site for
            // the next case.
            other.reset();
            HookStore<Hooker>().clear();
        }
    }
}

// Two events on one site: taking one down gives back only its own registration, and the site
// only with the last one; an event taken down hooks again on its next registration.
TEST_F(BaseEventTest, TakingAnEventDownLeavesAnotherEventOnItsSite) {
    constexpr std::uint32_t site = 0x006003A0;
    laySite(site);
    const auto original = host_image().site_bytes(site);
    const auto hooked = game_code::Call(host_image().at(site), callHooksOf<site>());
    Event<site, 1001, 0, 0, 0> first;
    Event<site, 1001, 0, 0, 0> second;
    first.AddHandler(first.after, logging("first"), 0);
    second.AddHandler(second.after, logging("second"), 0);

    // Only the first event's lists and patched flag are cleared. The site stays a call to
    // call_hooks because the second event still has a registration on it.
    first.RemoveAll();
    EXPECT_FALSE(first.patched);
    EXPECT_TRUE(first.after.empty());
    EXPECT_EQ(host_image().site_bytes(site), hooked);
    call_log().clear();
    EXPECT_EQ(host_image().run_site(site), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2", "second"}));

    // With the last event gone, the site's original call bytes return.
    second.RemoveAll();
    EXPECT_EQ(host_image().site_bytes(site), original);

    // An event taken down hooks again on its next accepted registration, just as when it was new.
    first.AddHandler(first.after, logging("first again"), 0);
    EXPECT_EQ(host_image().site_bytes(site), hooked);
    call_log().clear();
    EXPECT_EQ(host_image().run_site(site), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2", "first again"}));
    first.RemoveAll();
    EXPECT_EQ(host_image().site_bytes(site), original);
}

// A hooker that, when it goes with a registration, checks that the process-wide reference to its
// site's manager still stands beside its own: a hooker that cannot give its site back may need
// it. Ends the process with a message when it does not, as this runs at exit.
template <typename Patch, std::uint32_t Site, typename Signature>
class UnloadOrderHooker : public patch::function_hooker<Patch, Site, Signature> {
    using Manager = typename patch::function_hooker<Patch, Site, Signature>::manager_type;

public:
    // Manager::instance() yields a shared reference. Only a weak one is kept, so the check itself
    // does not keep the manager alive.
    UnloadOrderHooker() : manager(Manager::instance()) {}
    UnloadOrderHooker(UnloadOrderHooker&&) noexcept = default;
    ~UnloadOrderHooker() {
        // A hooker moved from watches nothing; one that does holds a reference of its own.
        if (!manager.expired() && manager.use_count() < 2) {
            // Fewer than two owners means the process-wide reference went first and only the
            // hooker's own is left. gtest can no longer report at exit, so the process ends with
            // status 1.
            std::fprintf(stderr,
                         "a site's stored hooker outlived its manager's process-wide "
                         "reference\n");
            std::_Exit(1);
        }
    }

private:
    std::weak_ptr<Manager> manager;
};

// Process-wide objects go in the reverse order of their making. The event is made first, as at
// start-up; its first registration makes the site's manager and store: unload must take the
// store down first, while the manager's process-wide reference still stands.
TEST_F(BaseEventTest, AtUnloadASitesStoreGoesBeforeItsManagersProcessWideReference) {
    constexpr std::uint32_t site = 0x006003C0;
    laySite(site);
    using WatchedEvent =
        BaseEventI<UnloadOrderHooker, RefList<site, 1001, 0, 0, 0>, ArgPick<ArgTypes<>>, void()>;
    // Static, and made before the manager and store its registration creates, so at exit it is
    // destroyed after them; the check in the hooker runs during that teardown.
    static WatchedEvent event;
    event.AddHandler(event.after, logging("handler"), 0);

    using Stored = UnloadOrderHooker<patch::scoped_call, site, void*()>;
    // The event stores its hooker as UnloadOrderHooker with scoped_call and signature void*();
    // exactly one is stored for the site.
    EXPECT_EQ(HookStore<Stored>().size(), 1u);
    EXPECT_EQ(host_image().run_site(site), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2", "handler"}));
}

TEST_F(BaseEventTest, OnlyTheEntriesOfTheRunningBuildAreHooked) {
    constexpr std::uint32_t elsewhere = 0x00600320, here = 0x00600340;
    laySite(elsewhere);
    laySite(here);
    const auto before = host_image().snapshot();

    // Two groups: elsewhere for build 1002 and here for build 1001. With build 1001 running, only
    // here is hooked.
    Event<elsewhere, 1002, 0, 0, 0, here, 1001, 0, 0, 0> event;
    event.AddHandler(event.after, logging("handler"), 0);
    EXPECT_EQ(host_image().site_bytes(here),
              game_code::Call(host_image().at(here), callHooksOf<here>()));

    // The five bytes of the new call at here are copied back from the earlier snapshot, so any
    // remaining difference lies outside that call, elsewhere included.
    auto after = host_image().snapshot();
    const auto offset = host_image().at(here) - host_image().base();
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(offset), 5,
                after.begin() + static_cast<std::ptrdiff_t>(offset));
    EXPECT_TRUE(after == before) << "bytes beyond the one site changed";
}

TEST_F(BaseEventTest, InABuildWithoutAnEntryNothingIsTouchedAndNothingRuns) {
    constexpr std::uint32_t site = 0x00600360;
    laySite(site);
    const auto before = host_image().snapshot();

    // Neither group matches build 1001. The event still counts as patched and keeps its handler,
    // yet no protection is lifted and no byte changes, so running the site reaches only the
    // callee.
    Event<site, 1002, 0, 0, 0, site, 3210, 0, 0, 0> event;
    event.AddHandler(event.after, logging("handler"), 0);
    EXPECT_TRUE(event.patched);
    EXPECT_EQ(event.after.size(), 1u);
    EXPECT_TRUE(protection_record::calls().empty());
    EXPECT_TRUE(host_image().snapshot() == before);

    EXPECT_EQ(host_image().run_site(site), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2"}));
}

TEST_F(BaseEventTest, HandlersRunInOrderAroundTheHostRoutineWhoseResultIsKept) {
    ListEvent event;
    // Registrations alternate between the lists; each list keeps its own registration order.
    event.AddHandler(event.after, logging("after 1"), 0);
    event.AddHandler(event.before, logging("before 1"), 0);
    event.AddHandler(event.after, logging("after 2"), 0);
    event.AddHandler(event.before, logging("before 2"), 0);

    EXPECT_EQ(event.Dispatch(hostRoutine), host_callee_result(3));
    EXPECT_EQ(call_log(), (Log{"before 1", "before 2", "host", "after 1", "after 2"}));
}

// A handler with state runs as a fresh copy of the registered one on every pass: what a pass
// does to its copy never reaches the next pass.
TEST_F(BaseEventTest, AHandlerWithStateRunsAsAFreshCopyOnEveryPass) {
    struct Counts {
        int copies = 0;
        int destroyed = 0;
    };
    // Static so the local struct, which cannot capture, can count into it; it is reset before each
    // pass.
    static Counts counts;
    struct CopyCounting {
        int calls = 0;
        CopyCounting() = default;
        // A copy carries the call count of its source, so a copy taken from a handler already
        // called would log more than call 1.
        CopyCounting(const CopyCounting& other) : calls(other.calls) { ++counts.copies; }
        CopyCounting& operator=(const CopyCounting&) = delete;
        ~CopyCounting() { ++counts.destroyed; }
        void operator()() {
            ++calls;
            call_log().push_back("call " + std::to_string(calls) + " on copy " +
                                 std::to_string(counts.copies));
        }
    };
    struct Case {
        std::string name;
        std::function<void()> handler;
        bool counted;
    };
    const Case cases[] = {
        {"a function object counting its copies", CopyCounting{}, true},
        {"a mutable lambda",
         [calls = 0]() mutable { call_log().push_back("call " + std::to_string(++calls)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListEvent event;
        event.AddHandler(event.before, c.handler, 0);
        event.AddHandler(event.after, c.handler, 0);
        // Each pass must make exactly one copy per registered handler, two in all, and destroy
        // both before Dispatch returns. The copy number in the log tells which handler ran.
        for (int pass = 1; pass <= 3; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            counts = {};
            call_log().clear();
            EXPECT_EQ(event.Dispatch(hostRoutine), host_callee_result(3));
            if (c.counted) {
                EXPECT_EQ(call_log(), (Log{"call 1 on copy 1", "host", "call 1 on copy 2"}));
                EXPECT_EQ(counts.copies, 2);
                EXPECT_EQ(counts.destroyed, 2) << "a copy outlived its pass";
            } else {
                EXPECT_EQ(call_log(), (Log{"call 1", "host", "call 1"}));
            }
        }
    }
}

TEST_F(BaseEventTest, AThrowingHandlerStopsNeitherTheOthersNorTheHostRoutine) {
    ListEvent event;
    // Each thrower's exception is caught inside Dispatch, so the next handler, the host routine
    // and the returned result are unaffected.
    const auto thrower = [] { throw std::runtime_error("handler failed"); };
    event.AddHandler(event.before, thrower, 0);
    event.AddHandler(event.before, logging("before"), 0);
    event.AddHandler(event.after, thrower, 0);
    event.AddHandler(event.after, logging("after"), 0);

    EXPECT_EQ(event.Dispatch(hostRoutine), host_callee_result(3));
    EXPECT_EQ(call_log(), (Log{"before", "host", "after"}));
}

TEST_F(BaseEventTest, DuplicateRegistrationsAreDropped) {
    struct Registration {
        bool onBefore;
        std::function<void()> handler;
        std::uint32_t id;
    };
    struct Case {
        std::string name;
        std::vector<Registration> registrations;
        Log ran;
    };
    const auto sameBody = [] { call_log().push_back("lambda"); };
    // A plain function is dropped when already on the same list, whatever id it carries. An id
    // such as 7 already on a list drops any later handler under it. Two lambdas under id 0 both
    // run. Empty handlers are dropped and take no id, so plainA under id 3 still lands.
    const Case cases[] = {
        {"one plain function twice on a list",
         {{false, plainA, 0}, {false, plainA, 0}},
         {"host", "plain A"}},
        {"one plain function on both lists",
         {{false, plainA, 0}, {true, plainA, 0}},
         {"plain A", "host", "plain A"}},
        {"two plain functions",
         {{false, plainA, 0}, {false, plainB, 0}},
         {"host", "plain A", "plain B"}},
        {"ids play no part for plain functions",
         {{false, plainA, 5}, {false, plainA, 0}},
         {"host", "plain A"}},
        {"equal lambdas are never duplicates",
         {{false, sameBody, 0}, {false, sameBody, 0}},
         {"host", "lambda", "lambda"}},
        {"an id twice on a list",
         {{false, logging("first"), 7}, {false, logging("second"), 7}},
         {"host", "first"}},
        {"an id on both lists",
         {{true, logging("first"), 7}, {false, logging("second"), 7}},
         {"first", "host", "second"}},
        {"a plain function under an id taken",
         {{false, logging("first"), 7}, {false, plainA, 7}},
         {"host", "first"}},
        {"an empty handler",
         {{false, {}, 0}, {false, {}, 3}, {false, plainA, 3}},
         {"host", "plain A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListEvent event;
        for (const auto& r : c.registrations) {
            event.AddHandler(r.onBefore ? event.before : event.after, r.handler, r.id);
        }
        call_log().clear();
        event.Dispatch(hostRoutine);
        EXPECT_EQ(call_log(), c.ran);
    }
}

}  // namespace
