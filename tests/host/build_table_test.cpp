// The table of builds is the one place that says which builds are bound and where their places
// lie: a third bound build at places of its own, in a table of the same shape, goes through the
// same derivations as the real table and comes out in the events' lists and the references.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hooks/events.h"
#include "host/build_signatures.h"
#include "host/host_address.h"
#include "host/host_references.h"
#include "support/host_image.h"

using host::BuildSignature;
using host::HostPlaces;
using host::NotBound;
using host::SharedLayout;

namespace {

// Its tick site 0x0053D1A3 and init site 0x00749E10 differ from the shared layout's 0x0053C077 and
// 0x00748CFB, so a reference taken from this row shows it came from the moved row.
constexpr HostPlaces MovedLayout{0x0053D1A3, 0x00749E10, 0x0056F2C0,
                                 0x00408B00, 0x0050B1F0, 0x00B71A40};

// Two bound rows with the shared layout, an unbound row for 1011 that derivations must skip, then
// bound build 1003 last at places of its own, which must come out last in every list.
constexpr BuildSignature WithAThirdBoundBuild[] = {
    {0x00401000, 0x53EC8B55, 1001, SharedLayout},
    {0x00401000, 0x16197BE9, 1002, SharedLayout},
    {0x008245BC, 0x000094BF, 1011, NotBound},
    {0x00401000, 0xC3905590, 1003, MovedLayout},
};
// A single unbound row: the derived lists are empty and the bound count is 0.
constexpr BuildSignature WithNoBoundBuild[] = {
    {0x00401000, 0x53EC8B55, 1001, NotBound},
};
// Tables in which the build this program presents (1001) lies elsewhere, or is not bound.
constexpr BuildSignature WithThePresentedBuildMoved[] = {
    {0x00401000, 0x53EC8B55, 1001, MovedLayout},
};
// Build 1001 is unbound while 1002 stays bound, so the running build resolves nothing though the
// table still has a bound row.
constexpr BuildSignature WithThePresentedBuildNotBound[] = {
    {0x00401000, 0x53EC8B55, 1001, NotBound},
    {0x00401000, 0x16197BE9, 1002, SharedLayout},
};

// Turns a RefList's template arguments into a vector, so that a list fixed at compile time can be
// compared with EXPECT_EQ.
template <typename Refs>
struct RefValues;
template <std::uint32_t... Values>
struct RefValues<plugin::RefList<Values...>> {
    static std::vector<std::uint32_t> get() { return {Values...}; }
};

template <typename Event>
struct RefsOfEvent;
// Takes only the Refs argument of an event's BaseEventI; the hooker, the pick and the signature
// play no part.
template <template <typename, std::uint32_t, typename> class Hooker, typename Refs, typename Pick,
          typename Signature>
struct RefsOfEvent<plugin::BaseEventI<Hooker, Refs, Pick, Signature>> {
    static std::vector<std::uint32_t> get() { return RefValues<Refs>::get(); }
};

// The table is a reference template argument, so it needs static storage, as the constexpr tables
// above have.
template <const auto& Rows, std::uint32_t HostPlaces::*Site>
std::vector<std::uint32_t> derivedRefs() {
    return RefValues<plugin::BoundSiteRefs<Rows, Site>>::get();
}

// The entries an event's RefList should have, read off the rows one by one.
std::vector<std::uint32_t> refsReadOffRows(std::span<const BuildSignature> rows,
                                           std::uint32_t HostPlaces::*site) {
    std::vector<std::uint32_t> refs;
    for (const BuildSignature& row : rows) {
        // An unbound row has no places and adds nothing, so the entries keep the order of the
        // bound rows in the table.
        if (row.places) {
            // Five entries for each bound row: the site's place, the build, then three zeros. For
            // tickSite, row 1003 of WithAThirdBoundBuild gives 0x0053D1A3, 1003, 0, 0, 0.
            refs.insert(refs.end(), {(*row.places).*site, row.build, 0, 0, 0});
        }
    }
    return refs;
}

TEST(BuildTableTest, EachEventHooksItsSiteInEveryBoundRowInTheTablesOrder) {
    struct Case {
        const char* label;
        std::vector<std::uint32_t> refs;
        std::vector<std::uint32_t> expected;
    };
    // The real events are checked against the real table, read row by row at run time; the derived
    // lists of the test tables are written out in full.
    const Case cases[] = {
        {"the tick event", RefsOfEvent<plugin::TickEvent>::get(),
         refsReadOffRows(host::BuildSignatures, &HostPlaces::tickSite)},
        {"the init event", RefsOfEvent<plugin::InitEvent>::get(),
         refsReadOffRows(host::BuildSignatures, &HostPlaces::initSite)},
        {"a third build's tick site",
         derivedRefs<WithAThirdBoundBuild, &HostPlaces::tickSite>(),
         {0x0053C077, 1001, 0, 0, 0, 0x0053C077, 1002, 0, 0, 0, 0x0053D1A3, 1003, 0, 0, 0}},
        {"a third build's init site",
         derivedRefs<WithAThirdBoundBuild, &HostPlaces::initSite>(),
         {0x00748CFB, 1001, 0, 0, 0, 0x00748CFB, 1002, 0, 0, 0, 0x00749E10, 1003, 0, 0, 0}},
        {"no bound build", derivedRefs<WithNoBoundBuild, &HostPlaces::tickSite>(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.refs, c.expected);
    }
}

TEST(BuildTableTest, ABuildIsBoundWithThePlacesOfItsOwnRow) {
    struct Case {
        std::uint32_t build;
        std::span<const BuildSignature> rows;
        std::optional<HostPlaces> expected;
    };
    // 3210 and 0 match no row and give nullopt, as the unbound 1011 does.
    const Case cases[] = {
        {1001, host::BuildSignatures, SharedLayout}, {1002, host::BuildSignatures, SharedLayout},
        {1011, host::BuildSignatures, std::nullopt}, {3210, host::BuildSignatures, std::nullopt},
        {0, host::BuildSignatures, std::nullopt},    {1003, WithAThirdBoundBuild, MovedLayout},
        {1002, WithAThirdBoundBuild, SharedLayout},  {1011, WithAThirdBoundBuild, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "build " << c.build << " in a table of " << c.rows.size() << " rows");
        EXPECT_EQ(host::PlacesOf(c.build, c.rows), c.expected);
        // IsBoundBuild takes no table and reads only the real one, so it is checked only where the
        // case uses host::BuildSignatures, which comparing the data pointers tells.
        if (c.rows.data() == host::BuildSignatures) {
            EXPECT_EQ(host::IsBoundBuild(c.build), c.expected.has_value());
        }
    }
    // Only rows with places count: three of the four.
    EXPECT_EQ(host::BoundBuildCount(WithAThirdBoundBuild), 3u);
    EXPECT_EQ(host::BoundBuildCount(WithNoBoundBuild), 0u);
}

// This program presents build 1001 at a base other than the preferred one.
TEST(BuildTableTest, HostReferencesTakeThePlacesOfTheRunningBuildsRow) {
    ASSERT_TRUE(host_image().valid());
    // Off the preferred base, a shifted address and an unshifted one differ, so a reference that
    // skipped the shift would fail here.
    ASSERT_NE(host_image().base(), host::HostPreferredBase);
    struct Case {
        const char* label;
        std::span<const BuildSignature> rows;
        std::optional<HostPlaces> places;  // none: every reference resolves to HostAddress(0)
    };
    const Case cases[] = {
        {"the real table", host::BuildSignatures, SharedLayout},
        {"the build moved", WithThePresentedBuildMoved, MovedLayout},
        {"the build not bound", WithThePresentedBuildNotBound, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto place : {&HostPlaces::camera, &HostPlaces::queryPlayerVehicle,
                                 &HostPlaces::vectorMagnitude, &HostPlaces::applyCameraJolt}) {
            // Each place resolves to the image address of the running build's row, or to
            // HostAddress(0), which is base − 0x00400000, when that build's row is unbound.
            EXPECT_EQ(host::ResolveHostRef(place, c.rows),
                      c.places ? host_image().at((*c.places).*place) : host::HostAddress(0));
        }
    }

    // With the real table, the whole set of references is filled in from the shared layout and
    // shifted as the image is: the camera from 0x00B6F028 and each routine from its own place.
    ASSERT_TRUE(host::ResolveHostReferences());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(host::HostCameraPtr), host_image().at(0x00B6F028));
    EXPECT_EQ(host::HostRoutines.queryPlayerVehicle, host_image().at(0x0056E0D0));
    EXPECT_EQ(host::HostRoutines.vectorMagnitude, host_image().at(0x004082C0));
    EXPECT_EQ(host::HostRoutines.applyCameraJolt, host_image().at(0x0050A970));
}

}  // namespace
