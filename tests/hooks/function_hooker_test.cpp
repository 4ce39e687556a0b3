#include "hooks/function_hooker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "hooks/scoped_call.h"
#include "platform/calling_convention.h"
#include "support/counted_allocation.h"
#include "support/counting_protection.h"
#include "support/host_image.h"
#include "support/library_pin_record.h"

namespace {

using Log = std::vector<std::string>;
using Next = std::function<void*()>;

// Each test hooks a site of its own, so each has a manager of its own.
template <std::uint32_t Site>
struct HookedSite {
    using Hooker = patch::function_hooker<patch::scoped_call, Site, void*()>;
    using Manager = typename Hooker::base_type::manager_type;

    HookedSite() {
        host_image().lay_call_site(Site, reinterpret_cast<std::uintptr_t>(&host_callee<2>));
        original = host_image().site_bytes(Site);
        call_log().clear();
        protection_record::clear();
    }

    std::array<std::uint8_t, 5> bytes() const { return host_image().site_bytes(Site); }
    bool hooked() const {
        return bytes() == game_code::Call(host_image().at(Site),
                                          reinterpret_cast<std::uintptr_t>(&Manager::call_hooks));
    }
    void* run() const { return host_image().run_site(Site); }

    std::array<std::uint8_t, 5> original;
};

// A callback that notes when it starts and ends and passes the host's result through.
std::function<void*(Next)> around(std::string name) {
    return [name](Next next) {
        call_log().push_back(name + " in");
        void* const result = next();
        call_log().push_back(name + " out");
        return result;
    };
}

std::function<void*(Next)> suppressing(std::string name, void* result) {
    return [name, result](Next) {
        call_log().push_back(name);
        return result;
    };
}

// A callback with a direct form beside its general one; each form notes that it ran. With
// `replaced` set, neither form runs the callee and both return `replaced`.
struct TwoForms {
    std::string name;
    void* replaced = nullptr;

    static void* General(void* context, const Next& next) {
        const auto& self = *static_cast<const TwoForms*>(context);
        return self.run(" general", next);
    }
    static void* VELMORANT_REGISTER_ARGUMENTS
    Direct(void* context, patch::direct_callback<void*>::previous_type previous) noexcept {
        const auto& self = *static_cast<const TwoForms*>(context);
        return self.run(" direct", previous);
    }
    static constexpr patch::direct_callback<void*>::forms forms{&General, &Direct};

    patch::direct_callback<void*> callback() { return {&forms, this}; }

    template <typename Callee>
    void* run(const std::string& form, const Callee& callee) const {
        if (replaced != nullptr) {
            call_log().push_back(name + form);
            return replaced;
        }
        call_log().push_back(name + form + " in");
        void* const result = callee();
        call_log().push_back(name + form + " out");
        return result;
    }
};

class FunctionHookerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host_image().valid()); }
};

TEST_F(FunctionHookerTest, FirstInstallRewritesTheSiteToCallItsHooks) {
    HookedSite<0x00600000> site;
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2"}));
    call_log().clear();

    decltype(site)::Hooker hooker;
    hooker.install(around("hook"));
    EXPECT_TRUE(site.hooked());
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"hook in", "callee 2", "hook out"}));
}

// Every site has an entry and a manager of its own over the engine they share: what happens at
// one site, a hook, its direct form, a take-down, leaves the other as it was.
TEST_F(FunctionHookerTest, TwoSitesHookedAtOnceEachReachTheirOwnHooks) {
    HookedSite<0x006001A0> one;
    HookedSite<0x006001C0> other;
    using OneManager = decltype(one)::Manager;
    using OtherManager = decltype(other)::Manager;
    ASSERT_NE(OneManager::instance().get(), static_cast<void*>(OtherManager::instance().get()));
    ASSERT_NE(reinterpret_cast<std::uintptr_t>(&OneManager::call_hooks),
              reinterpret_cast<std::uintptr_t>(&OtherManager::call_hooks));

    auto onesHooker = std::make_unique<decltype(one)::Hooker>();
    decltype(other)::Hooker othersHooker;
    TwoForms direct{"one"};
    onesHooker->install(direct.callback());
    othersHooker.install(around("other"));
    EXPECT_TRUE(one.hooked());
    EXPECT_TRUE(other.hooked());

    call_log().clear();
    EXPECT_EQ(one.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"one direct in", "callee 2", "one direct out"}));
    call_log().clear();
    EXPECT_EQ(other.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"other in", "callee 2", "other out"}));

    onesHooker.reset();
    EXPECT_EQ(one.bytes(), one.original);
    EXPECT_TRUE(other.hooked());
    call_log().clear();
    EXPECT_EQ(other.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"other in", "callee 2", "other out"}));
}

TEST_F(FunctionHookerTest, TheLastInstalledHookRunsOutermost) {
    HookedSite<0x00600020> site;
    decltype(site)::Hooker first, second;
    first.install(around("first"));
    second.install(around("second"));
    protection_record::clear();

    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"second in", "first in", "callee 2", "first out", "second out"}));
    EXPECT_TRUE(protection_record::calls().empty()) << "a second hooker rewrote the site";
}

TEST_F(FunctionHookerTest, EitherHookCanSuppressTheCallee) {
    HookedSite<0x00600040> site;
    void* const replaced = reinterpret_cast<void*>(std::uintptr_t{0x5EED});
    decltype(site)::Hooker inner, outer;

    inner.install(suppressing("inner", replaced));
    outer.install(around("outer"));
    EXPECT_EQ(site.run(), replaced);
    EXPECT_EQ(call_log(), (Log{"outer in", "inner", "outer out"}));

    call_log().clear();
    inner.install(around("inner"));
    outer.install(suppressing("outer", replaced));
    EXPECT_EQ(site.run(), replaced);
    EXPECT_EQ(call_log(), (Log{"outer"}));
}

TEST_F(FunctionHookerTest, InstallingAgainReplacesTheCallbackInItsPlace) {
    HookedSite<0x00600060> site;
    decltype(site)::Hooker first, second;
    first.install(around("first"));
    second.install(around("second"));
    first.install(around("first again"));

    site.run();
    EXPECT_EQ(call_log(),
              (Log{"second in", "first again in", "callee 2", "first again out", "second out"}));
}

TEST_F(FunctionHookerTest, AMoveTakesTheRegistrationToTheEnd) {
    HookedSite<0x00600080> site;
    using Hooker = decltype(site)::Hooker;
    static_assert(!std::is_copy_constructible_v<Hooker> && !std::is_copy_assignable_v<Hooker>,
                  "a copy would be a second owner of one registration");
    auto first = std::make_unique<Hooker>();
    Hooker second;
    first->install(around("first"));
    second.install(around("second"));

    const Hooker moved(std::move(*first));
    site.run();
    EXPECT_EQ(call_log(), (Log{"first in", "second in", "callee 2", "second out", "first out"}));

    first.reset();
    EXPECT_TRUE(site.hooked());
    call_log().clear();
    site.run();
    EXPECT_EQ(call_log(), (Log{"first in", "second in", "callee 2", "second out", "first out"}));
}

TEST_F(FunctionHookerTest, TheLastRegistrationToGoWritesTheSavedBytesBack) {
    HookedSite<0x006000A0> site;
    using Hooker = decltype(site)::Hooker;
    {
        Hooker outer;
        outer.install(around("outer"));
        {
            Hooker inner;
            inner.install(around("inner"));
        }
        EXPECT_TRUE(site.hooked());
        site.run();
        EXPECT_EQ(call_log(), (Log{"outer in", "callee 2", "outer out"}));
    }
    EXPECT_EQ(site.bytes(), site.original);
    call_log().clear();
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2"}));

    // And a later registration hooks the site afresh.
    Hooker again;
    again.install(around("again"));
    EXPECT_TRUE(site.hooked());
}

TEST_F(FunctionHookerTest, WithNoHooksLeftTheRewrittenSiteCallsTheCallee) {
    HookedSite<0x006000C0> site;
    decltype(site)::Hooker hooker;
    hooker.install(around("hook"));
    EXPECT_TRUE(decltype(site)::Manager::instance()->take(&hooker));

    EXPECT_TRUE(site.hooked());
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2"}));
}

TEST_F(FunctionHookerTest, TheManagersRevertWritesNothingUnlessRedirected) {
    HookedSite<0x006000E0> site;
    const auto manager = decltype(site)::Manager::instance();
    manager->capture(host_image().at(0x006000E0), 5, true);
    host_image().write(0x006000E0, {0x90, 0x90, 0x90, 0x90, 0x90});
    protection_record::clear();

    manager->revert();
    EXPECT_TRUE(protection_record::calls().empty());
    EXPECT_EQ(site.bytes(), (std::array<std::uint8_t, 5>{0x90, 0x90, 0x90, 0x90, 0x90}));
    host_image().lay_call_site(0x006000E0, reinterpret_cast<std::uintptr_t>(&host_callee<2>));
}

TEST_F(FunctionHookerTest, AfterTheManagersRevertTheHookersHaveNothingToUndo) {
    HookedSite<0x00600100> site;
    auto hooker = std::make_unique<decltype(site)::Hooker>();
    hooker->install(around("hook"));
    decltype(site)::Manager::instance()->revert();
    EXPECT_EQ(site.bytes(), site.original);

    protection_record::clear();
    hooker->revert();
    hooker.reset();
    EXPECT_TRUE(protection_record::calls().empty());
    EXPECT_EQ(site.bytes(), site.original);
}

TEST_F(FunctionHookerTest, SitesAndCallbacksThatCannotWorkAreRefused) {
    HookedSite<0x00600120> site;
    decltype(site)::Hooker hooker;
    hooker.install({});
    EXPECT_EQ(site.bytes(), site.original) << "an empty callback hooked the site";

    const std::vector<std::vector<std::uint8_t>> undecodable = {{0x90, 0x90, 0x90, 0x90, 0x90},
                                                                {0xEB, 0x03, 0x90, 0x90, 0x90},
                                                                {0xFF, 0xD0, 0x90, 0x90, 0x90}};
    for (const auto& code : undecodable) {
        SCOPED_TRACE(testing::PrintToString(code));
        host_image().write(0x00600120, code);
        hooker.install(around("hook"));
        EXPECT_EQ(site.bytes(), (std::array{code[0], code[1], code[2], code[3], code[4]}));
    }
}

TEST_F(FunctionHookerTest, TheOnlyHookWithADirectFormRunsItOnTheCallee) {
    HookedSite<0x00600140> site;
    decltype(site)::Hooker hooker;
    TwoForms passing{"hook"};
    hooker.install(passing.callback());
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"hook direct in", "callee 2", "hook direct out"}));

    call_log().clear();
    void* const replaced = reinterpret_cast<void*>(std::uintptr_t{0x5EED});
    TwoForms suppressing{"suppressing", replaced};
    hooker.install(suppressing.callback());
    EXPECT_EQ(site.run(), replaced);
    EXPECT_EQ(call_log(), (Log{"suppressing direct"}));
}

// Beside other hooks a callback with a direct form runs in its general form, in its place.
TEST_F(FunctionHookerTest, AmongSeveralHooksTheDirectFormIsNotUsed) {
    HookedSite<0x00600160> site;
    using Hooker = decltype(site)::Hooker;
    TwoForms a{"a"}, b{"b"};
    struct Case {
        std::string name;
        std::function<Hooker::callback_type()> first, second;
        Log ran;
    };
    const Case cases[] = {
        {"direct inside",
         [&] { return a.callback(); },
         [] { return around("plain"); },
         {"plain in", "a general in", "callee 2", "a general out", "plain out"}},
        {"direct outside",
         [] { return around("plain"); },
         [&] { return a.callback(); },
         {"a general in", "plain in", "callee 2", "plain out", "a general out"}},
        {"both direct",
         [&] { return a.callback(); },
         [&] { return b.callback(); },
         {"b general in", "a general in", "callee 2", "a general out", "b general out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hooker first, second;
        first.install(c.first());
        second.install(c.second());
        call_log().clear();
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), c.ran);
    }
}

// The direct form is taken up and given up as the list changes, whichever way it changes.
TEST_F(FunctionHookerTest, ChangesToTheListWhileTheDirectFormIsInUseTakeEffectAtOnce) {
    HookedSite<0x00600180> site;
    using Hooker = decltype(site)::Hooker;
    using Manager = decltype(site)::Manager;
    TwoForms direct{"direct"};
    auto hooker = std::make_unique<Hooker>();
    Hooker other;
    std::unique_ptr<Hooker> moved;
    const Log directRun{"direct direct in", "callee 2", "direct direct out"};
    struct Step {
        std::string name;
        std::function<void()> change;
        Log ran;
    };
    const Step steps[] = {
        {"the first hook", [&] { hooker->install(direct.callback()); }, directRun},
        {"another hook added",
         [&] { other.install(around("other")); },
         {"other in", "direct general in", "callee 2", "direct general out", "other out"}},
        {"the other hook removed", [&] { other.revert(); }, directRun},
        {"the callback replaced by one without a direct form",
         [&] { hooker->install(around("plain")); },
         {"plain in", "callee 2", "plain out"}},
        {"and back", [&] { hooker->install(direct.callback()); }, directRun},
        {"the registration moved to another hooker",
         [&] {
             moved = std::make_unique<Hooker>(std::move(*hooker));
             hooker.reset();
         },
         directRun},
        {"the hook taken, the site kept",
         [&] { EXPECT_TRUE(Manager::instance()->take(moved.get())); },
         {"callee 2"}},
        {"a hook again", [&] { other.install(direct.callback()); }, directRun},
        {"the site written back and hooked afresh",
         [&] {
             Manager::instance()->revert();
             other.install(around("afresh"));
         },
         {"afresh in", "callee 2", "afresh out"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        call_log().clear();
        EXPECT_TRUE(site.hooked());
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), step.ran);
    }
}

#if UINTPTR_MAX > 0xFFFFFFFFu
TEST_F(FunctionHookerTest, ASiteOutOfReachOfItsHooksIsLeftAlone) {
    constexpr std::uint32_t far = 0xC0000000;  // 3 GiB above the image: beyond a call's reach
    const mapped_region farCode(host_image().at(far) & ~std::uintptr_t{0xFFFF}, 0x10000);
    if (!farCode.valid()) {
        GTEST_SKIP() << "no memory to be had 3 GiB above the test image";
    }
    host_image().write(far, {0xE9, 0x00, 0x00, 0x00, 0x00});
    patch::function_hooker<patch::scoped_call, far, void*()> hooker;
    hooker.install(around("hook"));
    EXPECT_EQ(host_image().site_bytes(far), (std::array<std::uint8_t, 5>{0xE9, 0, 0, 0, 0}));
}
#endif

// Another patcher that hooked site `Site` after us: it kept the call it found there, to our
// call_hooks, and calls through it.
template <std::uint32_t Site>
void* another_patchers_routine() {
    call_log().push_back("other");
    return HookedSite<Site>::Manager::call_hooks();
}

template <std::uint32_t Site>
void patch_as_another_program() {
    const auto call = game_code::Call(
        host_image().at(Site), reinterpret_cast<std::uintptr_t>(&another_patchers_routine<Site>));
    host_image().write(Site, {call.begin(), call.end()});
}

// A site that cannot be given back at unload still leads into the library: it must go on
// reaching the routine it called before, running no hook, and the library must ask to stay.
TEST_F(FunctionHookerTest, ASiteThatCannotBeGivenBackPassesStraightToItsCallee) {
    {
        SCOPED_TRACE("another patcher hooked the site after us and calls through to us");
        HookedSite<0x00600140> site;
        const int pinsBefore = library_pins_asked();
        {
            decltype(site)::Hooker hooker;
            hooker.install(around("hook"));
            patch_as_another_program<0x00600140>();
            const auto theirs = site.bytes();
            call_log().clear();
            EXPECT_EQ(site.run(), host_callee_result(2));
            EXPECT_EQ(call_log(), (Log{"other", "hook in", "callee 2", "hook out"}));

            hooker.revert();
            EXPECT_EQ(site.bytes(), theirs) << "the other patcher's call was removed";
        }
        EXPECT_EQ(library_pins_asked(), pinsBefore + 1);
        call_log().clear();
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), (Log{"other", "callee 2"}));
    }
    {
        SCOPED_TRACE("the write-back is refused on read-execute code");
        HookedSite<0x00600160> site;
        const int pinsBefore = library_pins_asked();
        auto hooker = std::make_unique<decltype(site)::Hooker>();
        hooker->install(around("hook"));
        const auto ours = site.bytes();
        ASSERT_TRUE(host_image().make_read_execute());
        protection_record::refuse_lifts(true);
        hooker.reset();
        protection_record::refuse_lifts(false);
        ASSERT_TRUE(host_image().make_writable());

        EXPECT_EQ(site.bytes(), ours);
        EXPECT_EQ(library_pins_asked(), pinsBefore + 1);
        call_log().clear();
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), (Log{"callee 2"}));
    }
}

// Hooking such a site again must not take the other patcher's routine, which calls back into
// us, as the callee: every pass would recurse without end. The route through the other
// patcher's call still stands, and serves the new hook.
TEST_F(FunctionHookerTest, HookingAgainAfterADeclinedWriteBackRunsTheHookOnce) {
    HookedSite<0x00600180> site;
    using Hooker = decltype(site)::Hooker;
    auto first = std::make_unique<Hooker>();
    first->install(around("first"));
    patch_as_another_program<0x00600180>();
    const auto theirs = site.bytes();
    first.reset();
    const int pinsBefore = library_pins_asked();

    {
        Hooker again;
        again.install(around("again"));
        EXPECT_EQ(site.bytes(), theirs);
        call_log().clear();
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), (Log{"other", "again in", "callee 2", "again out"}));
    }
    EXPECT_EQ(site.bytes(), theirs);
    EXPECT_EQ(library_pins_asked(), pinsBefore) << "the library was kept already";
    call_log().clear();
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"other", "callee 2"}));
}

// Giving a site back drops every callback still registered there, by whichever hookers: a site
// written back is hooked afresh by the next registration alone, and a site that cannot be given
// back passes straight to the routine it called (here through the other patcher's call).
TEST_F(FunctionHookerTest, GivingASiteBackDropsEveryCallback) {
    {
        SCOPED_TRACE("a site written back");
        HookedSite<0x006001E0> site;
        using Hooker = decltype(site)::Hooker;
        Hooker first, second;
        first.install(around("first"));
        second.install(around("second"));
        decltype(site)::Manager::instance()->revert();
        EXPECT_EQ(site.bytes(), site.original);

        Hooker fresh;
        fresh.install(around("fresh"));
        EXPECT_TRUE(site.hooked());
        call_log().clear();
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), (Log{"fresh in", "callee 2", "fresh out"}));
    }
    {
        SCOPED_TRACE("a site that cannot be given back");
        HookedSite<0x00600200> site;
        using Hooker = decltype(site)::Hooker;
        const int pinsBefore = library_pins_asked();
        Hooker first, second;
        first.install(around("first"));
        second.install(around("second"));
        patch_as_another_program<0x00600200>();
        const auto theirs = site.bytes();
        decltype(site)::Manager::instance()->revert();
        EXPECT_EQ(site.bytes(), theirs);
        EXPECT_EQ(library_pins_asked(), pinsBefore + 1);
        call_log().clear();
        EXPECT_EQ(site.run(), host_callee_result(2));
        EXPECT_EQ(call_log(), (Log{"other", "callee 2"}));
    }
}

// A site kept for good that is registered again is hooked again, through the route that still
// stands: giving it back once more drops the new callbacks too, and asks no second pin.
TEST_F(FunctionHookerTest, AKeptSiteRegisteredAgainIsGivenBackAgainWithoutItsHooks) {
    HookedSite<0x00600220> site;
    using Hooker = decltype(site)::Hooker;
    auto first = std::make_unique<Hooker>();
    first->install(around("first"));
    patch_as_another_program<0x00600220>();
    const auto theirs = site.bytes();
    first.reset();
    const int pinsBefore = library_pins_asked();

    Hooker again, beside;
    again.install(around("again"));
    beside.install(around("beside"));
    call_log().clear();
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(),
              (Log{"other", "beside in", "again in", "callee 2", "again out", "beside out"}));

    decltype(site)::Manager::instance()->revert();
    EXPECT_EQ(site.bytes(), theirs);
    EXPECT_EQ(library_pins_asked(), pinsBefore);
    call_log().clear();
    EXPECT_EQ(site.run(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"other", "callee 2"}));
}

// Hooks that note, into room set aside beforehand, when each starts (its number) and ends (its
// number negated), so that a pass through them can be counted for allocations too.
template <typename Hooker>
struct NumberedHooks {
    explicit NumberedHooks(int count, int suppressor = 0) {
        ran.reserve(64);
        for (int number = 1; number <= count; ++number) {
            hookers.emplace_back().install([this, number, suppressor](Next next) {
                ran.push_back(number);
                void* const result = number == suppressor ? suppressed : next();
                ran.push_back(-number);
                return result;
            });
        }
    }

    std::list<Hooker> hookers;
    std::vector<int> ran;
    static inline void* const suppressed = reinterpret_cast<void*>(std::uintptr_t{0x5A5A});
};

// However many hooks a site has, a pass builds its chain in no memory of its own: the host's
// frame loop passes the site on every tick.
TEST_F(FunctionHookerTest, APassThroughManyHooksRunsThemInOrderAndAllocatesNothing) {
    HookedSite<0x00600240> site;
    for (const int count : {2, 3, 5, 9}) {
        SCOPED_TRACE(std::to_string(count) + " hooks");
        NumberedHooks<decltype(site)::Hooker> hooks(count);
        call_log().reserve(64);
        call_log().clear();
        const long before = counted_allocation::so_far();
        void* const result = site.run();
        EXPECT_EQ(counted_allocation::so_far() - before, 0);
        EXPECT_EQ(result, host_callee_result(2));
        std::vector<int> expected;
        for (int number = count; number >= 1; --number) {
            expected.push_back(number);
        }
        for (int number = 1; number <= count; ++number) {
            expected.push_back(-number);
        }
        EXPECT_EQ(hooks.ran, expected);
        EXPECT_EQ(call_log(), (Log{"callee 2"}));
    }
}

// A hook anywhere in a long list that does not call its next callable keeps every hook inside
// it and the callee from running; those outside it see its result.
TEST_F(FunctionHookerTest, AnyHookAmongManySuppressesThoseInsideIt) {
    HookedSite<0x00600260> site;
    constexpr int count = 8;
    for (const int suppressor : {1, 4, 8}) {
        SCOPED_TRACE("hook " + std::to_string(suppressor) + " suppresses");
        NumberedHooks<decltype(site)::Hooker> hooks(count, suppressor);
        call_log().clear();
        EXPECT_EQ(site.run(), hooks.suppressed);
        std::vector<int> expected;
        for (int number = count; number >= suppressor; --number) {
            expected.push_back(number);
        }
        for (int number = suppressor; number <= count; ++number) {
            expected.push_back(-number);
        }
        EXPECT_EQ(hooks.ran, expected);
        EXPECT_TRUE(call_log().empty());
    }
}

// A callback may keep its next callable past its pass; called later, the copy runs the hooks
// inside its place while the list stands as it was, and the callee alone once it has shrunk.
TEST_F(FunctionHookerTest, ANextCallableKeptPastItsPassRunsWhatIsLeftOfTheList) {
    HookedSite<0x00600280> site;
    using Hooker = decltype(site)::Hooker;
    std::list<Hooker> inner(3);
    for (auto& hooker : inner) {
        hooker.install(around("inner"));
    }
    Next kept;
    Hooker keeper;
    keeper.install([&kept](Next next) {
        kept = next;
        return next();
    });
    site.run();
    call_log().clear();
    EXPECT_EQ(kept(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"inner in", "inner in", "inner in", "callee 2", "inner out",
                               "inner out", "inner out"}));

    // The hooks it led to are gone, and the entries they held: the copy reads none of them.
    inner.pop_back();
    inner.pop_back();
    call_log().clear();
    EXPECT_EQ(kept(), host_callee_result(2));
    EXPECT_EQ(call_log(), (Log{"callee 2"}));
}

}  // namespace
