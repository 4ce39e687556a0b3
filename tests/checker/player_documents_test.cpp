/*
 * Checks the player's texts (the sample ini, the README and the licence, held as strings) against
 * core's SettingList. Every number they show must load without a warning and print back the same,
 * both the sample and the README must give each setting its sample value and meaning once, and
 * every line must fit the console. Tests write velmorant.ini into the folder ScratchFolderTest
 * provides and read it through CheckSettingsFile or LoadSettings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "checker/plain_lines.h"
#include "checker/setting_text.h"
#include "checker/settings_check.h"
#include "core/round_to_float.h"
#include "core/settings.h"
#include "core/settings_loader.h"
#include "player_licence.h"
#include "player_readme.h"
#include "sample_ini.h"
#include "support/scratch_folder.h"
#include "velmorant_version.h"

using core::LoadSettings;
using core::RoundToFloat;
using core::Setting;
using core::SettingList;
using core::ShakeIntensity;

namespace checker {
namespace {

struct Example {
    std::string line, key, value;
};

// The setting of the list under `key`.
const Setting& SettingNamed(const std::string& key) {
    // Matches the key exactly; the result is dereferenced directly, so callers pass only keys that
    // come from SettingList or from text matched against its keys.
    const auto named = [&key](const Setting& setting) { return key == setting.key; };
    return *std::find_if(SettingList.begin(), SettingList.end(), named);
}

// Every "Key = number" the text shows for a setting of the list, commented out or not.
std::vector<Example> SettingExamples(const std::string& text) {
    // Built once from the keys joined as alternatives, so keys A and B give "(A|B) = (\S+)".
    // regex_search finds the assignment anywhere on the line, so a commented "; A = 2" matches
    // too, and \S+ takes the value up to the next blank, trailing comma included.
    static const std::regex assignment([] {
        std::string keys;
        for (const Setting& setting : SettingList) {
            keys += (keys.empty() ? "" : "|") + std::string(setting.key);
        }
        return "(" + keys + ") = (\\S+)";
    }());
    std::vector<Example> examples;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_search(line, match, assignment)) {
            examples.push_back({line, match[1], match[2]});
        }
    }
    return examples;
}

class PlayerDocumentsTest : public ScratchFolderTest {};

TEST_F(PlayerDocumentsTest, EveryNumberShownIsReadAsWrittenWithoutAWarning) {
    for (const std::string& text : {std::string(sampleIni), std::string(playerReadme)}) {
        const std::vector<Example> examples = SettingExamples(text);
        ASSERT_FALSE(examples.empty());
        for (const Example& example : examples) {
            SCOPED_TRACE(example.line);
            // Each example goes into a file holding only that setting; SettingText of the value
            // read must give back the example's exact text.
            writeFile("velmorant.ini", "[MAIN]\n" + example.key + " = " + example.value + "\n");
            const SettingsCheck check = CheckSettingsFile("velmorant.ini");
            // of finds the setting's result by its store pointer, which SettingNamed supplies from
            // the key.
            const SettingCheck& setting = check.of(*SettingNamed(example.key).store);
            EXPECT_TRUE(setting.warnings.empty()) << setting.warnings.front().problem;
            EXPECT_EQ(SettingText(setting.value), example.value);
        }
    }
}

TEST_F(PlayerDocumentsTest, TheSamplesWorkedExamplesGiveTheStrengthTheySay) {
    // "ShakeIntensity = 0.2     strength 0.3": at the sample's example speed of 1.5.
    static const std::regex worked(R"(ShakeIntensity = (\S+) +strength (\S+))");
    int seen = 0;
    std::istringstream lines(sampleIni);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, worked)) {
            continue;
        }
        SCOPED_TRACE(line);
        ++seen;
        writeFile("velmorant.ini", "[MAIN]\nShakeIntensity = " + match[1].str() + "\n");
        const float intensity = CheckSettingsFile("velmorant.ini").of(ShakeIntensity).value;
        // The product is taken in double, then rounded to float, so 1.5 × 0.2 must print as 0.3;
        // the shown strength is compared only up to any comma after it.
        const float strength = RoundToFloat(1.5 * static_cast<double>(intensity));
        EXPECT_EQ(SettingText(strength), match[2].str().substr(0, match[2].str().find(',')));
    }
    EXPECT_GT(seen, 0);
}

// The text as the player's zip carries it: every line ended by CR LF.
std::string WithWindowsLineEnds(std::string_view text) {
    // Puts a CR before each LF, so "a\nb" becomes "a\r\nb".
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

TEST_F(PlayerDocumentsTest, TheSampleAndTheReadmeGiveEverySettingItsSampleValue) {
    // The README's example "The shipped settings:", followed by its [MAIN] section.
    const std::string readme = playerReadme;
    const std::size_t shipped = readme.find("The shipped settings:");
    ASSERT_NE(shipped, std::string::npos);
    // The README's block runs from "The shipped settings:" to the first blank line after it.
    const std::vector<Example> said =
        SettingExamples(readme.substr(shipped, readme.find("\n\n", shipped) - shipped));
    // The sample's own lines, not its commented examples.
    std::vector<Example> set;
    for (const Example& example : SettingExamples(sampleIni)) {
        if (!example.line.starts_with(";")) {
            set.push_back(example);
        }
    }

    writeFile("velmorant.ini", WithWindowsLineEnds(sampleIni));
    // Each store is set to -1 first, so a setting the load leaves untouched shows as -1 and not as
    // a value left by an earlier test.
    for (const Setting& setting : SettingList) {
        *setting.store = -1.0f;
    }
    LoadSettings();
    const std::vector<Example>* const documents[] = {&said, &set};
    for (const Setting& setting : SettingList) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(*setting.store, setting.sample);
        // Each document must assign each setting its sample value exactly once, in SettingText's
        // form; the size checks below then rule out any further assignment.
        for (const std::vector<Example>* examples : documents) {
            const auto shown = std::count_if(
                examples->begin(), examples->end(), [&setting](const Example& example) {
                    return example.key == setting.key &&
                           example.value == SettingText(setting.sample);
                });
            EXPECT_EQ(shown, 1) << (examples == &said ? "in the README" : "in the sample");
        }
    }
    EXPECT_EQ(said.size(), SettingList.size());
    EXPECT_EQ(set.size(), SettingList.size());
}

// Whether a line of `text` is `key`, then blanks, then `meaning`, after an indent.
bool ListsWithMeaning(const std::string& text, const std::string& key, std::string_view meaning) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find_first_not_of(' ');
        // at == 0 skips unindented lines and npos skips blank ones; the key must start right at
        // the indent.
        if (at == 0 || at == std::string::npos || line.compare(at, key.size(), key) != 0) {
            continue;
        }
        // At least one blank must follow the key: for key Foo, "  FooBar x" gives after == at + 3
        // and is rejected, so a key that begins a longer key does not match.
        const std::size_t after = line.find_first_not_of(' ', at + key.size());
        if (after > at + key.size() && after != std::string::npos &&
            std::string_view(line).substr(after).starts_with(meaning)) {
            return true;
        }
    }
    return false;
}

TEST_F(PlayerDocumentsTest, TheSampleAndTheReadmeSayWhatEverySettingMeans) {
    for (const Setting& setting : SettingList) {
        SCOPED_TRACE(setting.key);
        const std::string key = setting.key;
        // The sample gives a meaning as the comment "; Key: meaning", while the README lists it in
        // an indented column.
        EXPECT_NE(std::string(sampleIni).find("; " + key + ": " + setting.meaning),
                  std::string::npos);
        EXPECT_TRUE(ListsWithMeaning(playerReadme, key, setting.meaning));
    }
}

// Notepad and a console window of 80 columns show every line whole.
TEST_F(PlayerDocumentsTest, EveryLineOfThePlayersTextsFitsEightyColumns) {
    for (const auto& [name, text] :
         {std::pair{"README", playerReadme}, std::pair{"sample", sampleIni},
          std::pair{"licence", playerLicence}}) {
        SCOPED_TRACE(name);
        std::istringstream lines(text);
        int number = 0;
        for (std::string line; std::getline(lines, line);) {
            ++number;
            EXPECT_LE(DisplayWidth(line), ConsoleColumns) << "line " << number << ": " << line;
        }
        // More than ten lines keeps an empty or cut-off text from passing the width check.
        EXPECT_GT(number, 10);
    }
}

// The zip carries the licence the README names, and the README's changes begin with the version
// it is part of.
TEST_F(PlayerDocumentsTest, TheReadmeNamesTheLicenceAndItsVersionsChanges) {
    const std::string licence = playerLicence;
    EXPECT_TRUE(
        licence.starts_with("MIT License\n\nCopyright (c) 2026 the Velmorant developers\n"));
    const std::string readme = playerReadme;
    EXPECT_NE(readme.find("\n  LICENSE.txt           the licence (MIT)\n"), std::string::npos);
    const std::size_t changes = readme.find("\nChanges\n-------\n");
    ASSERT_NE(changes, std::string::npos);
    // The current version must stand right after the Changes underline, followed by two spaces, as
    // the first entry.
    EXPECT_EQ(readme.find(std::string(VelmorantVersion) + "  ", changes),
              changes + std::string("\nChanges\n-------\n").size());
}

}  // namespace
}  // namespace checker
