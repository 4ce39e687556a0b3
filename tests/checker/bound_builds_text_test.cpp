/*
 * Checks the text checker::BoundBuildsOf builds at compile time from a table of build signatures:
 * only rows whose layout is not NotBound are named, in table order, as an English list.
 */
#include "checker/bound_builds_text.h"

#include <gtest/gtest.h>

#include <string_view>

#include "host/build_signatures.h"

namespace {

using host::BuildSignature;
using host::NotBound;
using host::SharedLayout;

constexpr BuildSignature TwoBoundBuilds[] = {
    {0x00401000, 0x53EC8B55, 1001, SharedLayout},
    {0x00401000, 0x16197BE9, 1002, SharedLayout},
    {0x008245BC, 0x000094BF, 1011, NotBound},
};
constexpr BuildSignature OneBoundBuild[] = {
    {0x00401000, 0x53EC8B55, 1001, SharedLayout},
    {0x008245BC, 0x000094BF, 1011, NotBound},
};
constexpr BuildSignature BoundBuildsAmongOthers[] = {
    {0x00401000, 0x53EC8B55, 1001, SharedLayout},
    {0x008245BC, 0x000094BF, 1011, NotBound},
    {0x00401000, 0x16197BE9, 1002, SharedLayout},
    {0x00858C61, 0x3539F633, 3210, NotBound},
    {0x00401000, 0xC3905590, 7, SharedLayout},
    {0x00401000, 0xC3905591, 4294967295, SharedLayout},
};

// Views the characters BoundBuildsOf holds for one table, taking its data and its size from the
// same instantiation.
template <const auto& Rows>
std::string_view textOf() {
    return {checker::BoundBuildsOf<Rows>.data(), checker::BoundBuildsOf<Rows>.size()};
}

TEST(BoundBuildsTextTest, NamesTheBoundRowsInTheTablesOrderAsASentenceDoes) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // One name takes "build"; two are joined by "and"; three or more take commas, with "and"
    // before the last. NotBound rows mixed in are skipped, and 7 and 4294967295 cover one digit
    // and ten.
    const Case cases[] = {
        {textOf<TwoBoundBuilds>(), "builds 1001 and 1002"},
        {textOf<OneBoundBuild>(), "build 1001"},
        {textOf<BoundBuildsAmongOthers>(), "builds 1001, 1002, 7 and 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}

}  // namespace
