/*
 * Checks IniDocument and IniSection as tables keyed by folded names, meaning trimmed and with
 * ASCII capitals lowered. operator[] folds a name and inserts it at most once. get and contains
 * look names up without inserting. Entries iterate in first-insertion order, and copies share
 * nothing with the table they came from.
 */
#include "ini/ini_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "describe_document.h"

namespace {

using ini::IniDocument;
using ini::IniSection;

// Collects the stored names in iteration order, which is how insertion order is observed.
std::vector<std::string> namesOf(const IniSection& section) {
    std::vector<std::string> names;
    for (const auto& entry : section) {
        names.push_back(entry.first);
    }
    return names;
}

TEST(IniTableTest, SubscriptInsertsFoldedNameOnceAndGetNeverInserts) {
    IniDocument document;
    document["  Main "]["Speed"] = "1.5";

    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document.begin()->first, "main");
    EXPECT_EQ(document.get("MAIN").get("speed"), "1.5");

    // get on a missing section returns an empty section, and contains below confirms nothing was
    // inserted.
    EXPECT_EQ(document.get("other").size(), 0u);
    EXPECT_EQ(document.get("main").get("missing"), "");
    document["main"]["empty"] = "";
    EXPECT_TRUE(document.get("main").contains("EMPTY"));
    EXPECT_FALSE(document.get("main").contains("missing"));
    EXPECT_FALSE(document.contains("other"));
    EXPECT_EQ(describe(document), "[main] speed=1.5 empty=");
}

TEST(IniTableTest, NamesMatchAcrossAsciiCaseAndOuterWhitespaceOnly) {
    struct NameCase {
        std::string stored, looked;
        bool same;
    };
    const NameCase cases[] = {
        {"Key", "KEY", true},
        {"Key", "  key\t", true},
        {"key one", "KEY ONE", true},
        {"key one", "keyone", false},
        {"", " \t ", true},
        // Capitals outside ASCII are other bytes: "Ä" (C3 84) and "ä" (C3 A4) differ.
        {"\xC3\x84", "\xC3\xA4", false},
    };
    for (const auto& [stored, looked, same] : cases) {
        SCOPED_TRACE(testing::PrintToString(stored) + " vs " + testing::PrintToString(looked));
        IniSection section;
        section[stored] = "value";
        EXPECT_EQ(section.get(looked), same ? "value" : "");
        EXPECT_EQ(section.contains(looked), same);
        // Subscripting with the looked-up name inserts only when it folds to a different name, so
        // the size becomes 1 on a match and 2 otherwise.
        section[looked];
        EXPECT_EQ(section.size(), same ? 1u : 2u);
    }
}

TEST(IniTableTest, EntriesKeepFirstInsertionOrderWhateverLaterAccessesDo) {
    IniSection section;
    section["b"] = "1";
    section["A"] = "2";
    section["c"] = "3";
    // "a" folds to the same name as "A", so it overwrites that entry's value and keeps its place
    // in the order.
    section["a"] = "changed";
    section["B"];
    EXPECT_EQ(section.get("c"), "3");

    // The stored name is the folded "a", and its position is still second, where "A" first went
    // in.
    EXPECT_EQ(namesOf(section), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(section.get("A"), "changed");
    EXPECT_EQ(section.get("b"), "1");
}

TEST(IniTableTest, IndexStaysRightAcrossManyInsertions) {
    IniSection section;
    // 2000 entries push the table well past a small size, and every 97th key is looked up in
    // capitals.
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) {
        section["Key" + std::to_string(i)] = std::to_string(i * 7);
    }
    ASSERT_EQ(section.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; i += 97) {
        EXPECT_EQ(section.get("KEY" + std::to_string(i)), std::to_string(i * 7));
    }
}

TEST(IniTableTest, CopiesShareNothingWithTheirTable) {
    IniDocument document;
    document["main"]["speed"] = "1";

    // get returns a copy, so edits to fetched never reach document.
    IniSection fetched = document.get("main");
    fetched["speed"] = "2";
    fetched["extra"] = "3";

    IniDocument copy = document;
    copy["main"]["speed"] = "4";
    copy["other"];

    EXPECT_EQ(describe(document), "[main] speed=1");
    EXPECT_EQ(describe(copy), "[main] speed=4 [other]");
    EXPECT_EQ(copy.get("main").get("SPEED"), "4");
}

}  // namespace
