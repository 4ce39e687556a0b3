#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "checker/setting_text.h"
#include "checker/settings_check.h"
#include "core/round_to_float.h"
#include "core/settings.h"
#include "core/settings_loader.h"
#include "player_readme.h"
#include "sample_ini.h"
#include "support/scratch_folder.h"

using core::LoadSettings;
using core::RequiredSpeed;
using core::RoundToFloat;
using core::ShakeIntensity;

namespace checker {
namespace {

struct Example {
    std::string line, key, value;
};

// Every "Key = number" the text shows, commented out or not.
std::vector<Example> SettingExamples(const std::string& text) {
    static const std::regex assignment(R"((ShakeIntensity|RequiredSpeed) = (\S+))");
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
            writeFile("velmorant.ini", "[MAIN]\n" + example.key + " = " + example.value + "\n");
            const SettingsCheck check = CheckSettingsFile("velmorant.ini");
            const SettingCheck& setting =
                example.key == "ShakeIntensity" ? check.shakeIntensity : check.requiredSpeed;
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
        const float intensity = CheckSettingsFile("velmorant.ini").shakeIntensity.value;
        const float strength = RoundToFloat(1.5 * static_cast<double>(intensity));
        EXPECT_EQ(SettingText(strength), match[2].str().substr(0, match[2].str().find(',')));
    }
    EXPECT_GT(seen, 0);
}

// The text as the player's zip carries it: every line ended by CR LF.
std::string WithWindowsLineEnds(std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

TEST_F(PlayerDocumentsTest, TheSampleAsShippedGivesTheSettingsTheReadmeCallsShipped) {
    // The README's example "The shipped settings:", followed by its [MAIN] section.
    const std::string readme = playerReadme;
    const std::size_t shipped = readme.find("The shipped settings:");
    ASSERT_NE(shipped, std::string::npos);
    const std::vector<Example> said =
        SettingExamples(readme.substr(shipped, readme.find("\n\n", shipped) - shipped));
    ASSERT_EQ(said.size(), 2u);

    writeFile("velmorant.ini", WithWindowsLineEnds(sampleIni));
    ShakeIntensity = RequiredSpeed = -1.0f;
    LoadSettings();
    for (const Example& example : said) {
        SCOPED_TRACE(example.line);
        const float read = example.key == "ShakeIntensity" ? ShakeIntensity : RequiredSpeed;
        EXPECT_EQ(SettingText(read), example.value);
    }
}

}  // namespace
}  // namespace checker
