/*
 * Writes velmorant.ini into the test's folder, runs CheckSettingsFile on it, and turns the check
 * into advice with SettingsAdvice, or reads one setting's warnings through SettingCheck. Each
 * checked value is compared with what core::LoadSettings puts into the globals ShakeIntensity and
 * RequiredSpeed from the same file, so the checker and the plug-in's own loader must agree case by
 * case. The order matters: the file is written before either reads it, and LoadSettings overwrites
 * the globals, which the first test sets back to 0 at its end. Advice text is matched in pieces,
 * not whole, so wording around the pieces may change freely.
 */
#include "checker/settings_check.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "checker/setting_text.h"
#include "core/settings.h"
#include "core/settings_loader.h"
#include "support/infinity.h"
#include "support/same_value.h"
#include "support/scratch_folder.h"

using core::LoadSettings;
using core::RequiredSpeed;
using core::ShakeIntensity;

namespace checker {
namespace {

// Every call here names the file by the relative "velmorant.ini", including
// std::filesystem::remove and create_directory, so writeFile, the checker and the loader must all
// resolve it in the same folder.
class SettingsCheckTest : public ScratchFolderTest {};

// One table of files, each with the values both readers must give and the warning pieces the
// advice must contain, checked in one loop.
TEST_F(SettingsCheckTest, EachTroubleGetsAWarningSayingWhatThePlugInWillDo) {
    // One file's text, written byte for byte, including CR-only or CR LF line ends and no final
    // line end.
    struct Case {
        std::string name;
        std::string file;
        // Expected values from both the checker and the plug-in's loader; the table gives whole
        // numbers such as 1 or 0 and they convert to float.
        float intensity, required;
        // Pieces of each warning, in order: ShakeIntensity's first.
        std::vector<std::string> warnings;
    };
    // NaN never compares equal with ==, so the cases that expect it rely on SameValue rather than
    // EXPECT_EQ.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"clean", "[MAIN]\nShakeIntensity = 0.05\nRequiredSpeed = 0.5\n", 0.05f, 0.5f, {}},
        {"zero speed is a choice, not a mistake",
         "[MAIN]\nShakeIntensity=1\nRequiredSpeed=0",
         1,
         0,
         {}},
        {"zero intensity turns the shake off",
         "[MAIN]\nShakeIntensity=0.0\nRequiredSpeed=0",
         0,
         0,
         {"ShakeIntensity is 0: the shake is off.", "Set it above 0"}},
        {"both absent",
         "[MAIN]\nOther=1\n",
         0,
         0,
         {"ShakeIntensity is not set in [MAIN], so the plug-in uses 0.",
          "Add the line ShakeIntensity = 0.05 under [MAIN].", "RequiredSpeed is not set"}},
        {"no section", "[Main2]\nShakeIntensity=1\n", 0, 0, {"under [Main2], not [MAIN]"}},
        {"no section line at all", "ShakeIntensity=1\n", 0, 0, {"above every section line"}},
        {"no section of settings", "[Other]\nSpeed=1\n", 0, 0, {"no [MAIN] line"}},
        {"decimal comma",
         "[MAIN]\nShakeIntensity=1,5\nRequiredSpeed=12,25\n",
         1,
         12,
         {"ShakeIntensity = 1,5 is read as 1: what follows the number is ignored.", "write 1.5.",
          "RequiredSpeed = 12,25 is read as 12", "write 12.25."}},
        {"decimal comma, then other text",
         "[MAIN]\nShakeIntensity=1,5x\n",
         1,
         0,
         {"write 1.5.", "RequiredSpeed is not set"}},
        {"other trailing text",
         "[MAIN]\nShakeIntensity=2 ; strong\nRequiredSpeed=20km/h\n",
         2,
         20,
         {"2 ; strong is read as 2", "on lines of their own", "20km/h is read as 20"}},
        {"not numbers",
         "[MAIN]\nShakeIntensity=fast\nRequiredSpeed=\n",
         0,
         0,
         {"ShakeIntensity = fast is not a number, so the plug-in uses 0.",
          "Write a number, for example ShakeIntensity = 0.05.",
          "RequiredSpeed =  is not a number"}},
        {"infinite",
         "[MAIN]\nShakeIntensity=1e39\nRequiredSpeed=inf\n",
         infinity,
         infinity,
         {"beyond the largest number", "infinite strength", "beyond the largest number",
          "never shakes"}},
        {"negative infinity",
         "[MAIN]\nShakeIntensity=1\nRequiredSpeed=-1e300\n",
         1,
         -infinity,
         {"beyond the largest number",
          "every speed is above it, so the plug-in asks for a shake of strength 0 even while the "
          "vehicle stands still.",
          "To shake at any movement and never standing still, write RequiredSpeed = 0."}},
        {"NaN",
         "[MAIN]\nShakeIntensity=nan\nRequiredSpeed=NaN\n",
         nan,
         nan,
         {"ShakeIntensity = nan is not a number (NaN): each time it shakes the camera, the "
          "plug-in passes the game a strength of NaN.",
          "Write a number, for example ShakeIntensity = 0.05.",
          "RequiredSpeed = NaN is not a number (NaN): no speed compares above it, so the camera "
          "never shakes."}},
        // Standing still, the strength is 0 times the intensity: NaN when that is infinite.
        {"infinite, with every speed above the threshold",
         "[MAIN]\nShakeIntensity=inf\nRequiredSpeed=-1\n",
         infinity,
         -1,
         {"ShakeIntensity = inf is beyond the largest number a setting holds: each time it shakes "
          "the camera, the plug-in passes the game an infinite strength while the vehicle moves.",
          "RequiredSpeed = -1 is below 0: every speed is above it, so the plug-in asks for a "
          "shake of strength NaN even while the vehicle stands still."}},
        {"NaN, with every speed above the threshold",
         "[MAIN]\nShakeIntensity=nan\nRequiredSpeed=-inf\n",
         nan,
         -infinity,
         {"a strength of NaN.",
          "asks for a shake of strength NaN even while the vehicle stands "
          "still."}},
        {"negative",
         "[MAIN]\nShakeIntensity=-0.5\nRequiredSpeed=-1\n",
         -0.5f,
         -1,
         {"ShakeIntensity = -0.5 is below 0: each time it shakes the camera, the plug-in passes "
          "the game a strength below 0 (the speed times it).",
          "For a shake, write a number above 0, for example ShakeIntensity = 0.05.",
          "RequiredSpeed = -1 is below 0: every speed is above it, so the plug-in asks for a "
          "shake of strength 0 even while the vehicle stands still.",
          "To shake at any movement and never standing still, write RequiredSpeed = 0."}},
        {"a percentage",
         "[MAIN]\nShakeIntensity=5%\nRequiredSpeed=0.5\n",
         5,
         0.5f,
         {"ShakeIntensity = 5% is read as 5: the plug-in ignores the %, and 5 is 100 times the "
          "sample file's 0.05.",
          "Write the number without %: 5% is ShakeIntensity = 0.05."}},
        {"a percentage after a space",
         "[MAIN]\nShakeIntensity=5 %\nRequiredSpeed=0.5\n",
         5,
         0.5f,
         {"ShakeIntensity = 5 % is read as 5: the plug-in ignores the %, and 5 is 100 times the "
          "sample file's 0.05.",
          "Write the number without %: 5% is ShakeIntensity = 0.05."}},
        {"a percentage near the sample's value",
         "[MAIN]\nShakeIntensity=0.1%\nRequiredSpeed=0.5\n",
         0.1f,
         0.5f,
         {"ShakeIntensity = 0.1% is read as 0.1: the plug-in ignores the %.",
          "Write the number without %: 0.1% is ShakeIntensity = 0.001."}},
        {"a strength infinite at any real speed",
         "[MAIN]\nShakeIntensity=1e38\nRequiredSpeed=0.5\n",
         1e38f,
         0.5f,
         {"ShakeIntensity = 1e38 is so large that the strength is infinite from speed 4 on.",
          "Write a number such as ShakeIntensity = 0.05."}},
        {"a strength too small to show",
         "[MAIN]\nShakeIntensity=1e-45\nRequiredSpeed=0.5\n",
         1e-45f,
         0.5f,
         {"ShakeIntensity = 1e-45 is so small that the strength, the speed times it, is too "
          "small to show.",
          "Write a number such as ShakeIntensity = 0.05."}},
        {"large, but finite at any real speed",
         "[MAIN]\nShakeIntensity=1e30\nRequiredSpeed=0.5\n",
         1e30f,
         0.5f,
         {}},
        {"lines ended by CR alone",
         "[MAIN]\rShakeIntensity = 0.05\rRequiredSpeed = 0.5\r",
         0,
         0,
         {"velmorant.ini ends lines with a carriage return (CR) alone: the plug-in ends a line "
          "only at a line feed, so it reads the lines on either side as one.",
          "Save it with Windows line ends (CR LF), as Notepad++ does with Edit > EOL "
          "Conversion > Windows; or copy velmorant.ini from the zip over it, then set your "
          "values."}},
        // The joined line's text after the number is no comment.
        {"one CR alone among Windows line ends",
         "[MAIN]\r\nShakeIntensity = 0.05\rRequiredSpeed = 0.5\r\n",
         0.05f,
         0,
         {"ends lines with a carriage return (CR) alone",
          "ShakeIntensity = 0.05RequiredSpeed = 0.5 is read as 0.05: a carriage return alone "
          "joined the next line to it, and what follows the number is ignored.",
          "Save the file with Windows line ends (CR LF): the next line then reads on its own."}},
        {"a CR alone on another line than the setting's",
         "[MAIN]\nShakeIntensity = 0.05 ; mine\nRequiredSpeed = 0.5\rx=1\n",
         0.05f,
         0.5f,
         {"ends lines with a carriage return (CR) alone", "what follows the number is ignored.",
          "Keep comments on lines of their own",
          "RequiredSpeed = 0.5x=1 is read as 0.5: a "
          "carriage return alone joined the next line to it"}},
        {"':' for '='",
         "[MAIN]\nShakeIntensity: 0.05\nRequiredSpeed = 0.5\n",
         0,
         0.5f,
         {"ShakeIntensity: 0.05 in [MAIN] has ':' where the plug-in needs '=', so the plug-in "
          "uses 0 for ShakeIntensity.",
          "Write ShakeIntensity = 0.05."}},
        {"empty",
         "",
         0,
         0,
         {"velmorant.ini is empty, so both settings are 0.",
          "Copy velmorant.ini from the zip over it, then set your values."}},
        {"blank lines alone",
         " \r\n\r\n",
         0,
         0,
         {"velmorant.ini is empty, so both settings are 0."}},
        {"comments alone",
         "; my settings\n",
         0,
         0,
         {"velmorant.ini has no section and no settings in it, so both settings are 0.",
          "Copy velmorant.ini from the zip over it, then set your values."}},
        // A section read again goes on where it left off, and a key's later line replaces its
        // value: the plug-in loads the same.
        {"two [MAIN] sections",
         "[MAIN]\nShakeIntensity=1\nRequiredSpeed=2\n[Other]\nx=1\n[main]\nShakeIntensity=3\n",
         3,
         2,
         {"velmorant.ini has 2 [MAIN] sections. The plug-in reads them as one, in order: of a "
          "setting given in more than one, the last line counts.",
          "Merge them into one [MAIN] section.",
          "ShakeIntensity is set 2 times in [MAIN]: the plug-in takes the last, "
          "ShakeIntensity = 3.",
          "Delete the ShakeIntensity lines you do not mean, keeping one."}},
        {"a key given twice",
         "[MAIN]\nRequiredSpeed=2\nShakeIntensity=1\nrequiredspeed = 0.5\n",
         1,
         0.5f,
         {"RequiredSpeed is set 2 times in [MAIN]: the plug-in takes the last, RequiredSpeed = "
          "0.5.",
          "Delete the RequiredSpeed lines you do not mean, keeping one."}},
        {"a key two edits away in [MAIN] is a probable misspelling",
         "[MAIN]\nShakeIntensity=1\nRequirdSped=2\n",
         1,
         0,
         {"RequirdSped in [MAIN] is not a setting", "probably RequiredSpeed misspelt"}},
        {"a key close to a setting's name under another section is no misspelling",
         "[MAIN]\nShakeIntensity=1\n[Other]\nRequiredSped=2\n",
         1,
         0,
         {"RequiredSpeed is not set in [MAIN]"}},
        {"a key three edits away is no misspelling",
         "[MAIN]\nShakeIntensity=1\nReqiredSpd=2\n",
         1,
         0,
         {"RequiredSpeed is not set in [MAIN]"}},
        {"negative zero is zero", "[MAIN]\nShakeIntensity=1\nRequiredSpeed=-0.0\n", 1, 0, {}},
        {"comma and negative",
         "[MAIN]\nShakeIntensity=1\nRequiredSpeed=-1,5\n",
         1,
         -1,
         {"write -1.5.", "is below 0"}},
    };
    // All cases share one folder and one file name, one after another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten for each case, so nothing of the previous case's text remains.
        writeFile("velmorant.ini", c.file);
        const SettingsCheck check = CheckSettingsFile("velmorant.ini");
        // Even the empty file and the blank-line file exist as regular files, so each must be
        // reported as Read, not Missing.
        EXPECT_EQ(check.file, SettingsCheck::File::Read);
        EXPECT_TRUE(SameValue(check.of(ShakeIntensity).value, c.intensity));
        EXPECT_TRUE(SameValue(check.of(RequiredSpeed).value, c.required));

        // Problems and actions are joined with a line feed after each; no piece contains one, so
        // each piece must lie inside a single problem or action.
        std::string all;
        for (const Advice& advice : SettingsAdvice(check, "velmorant.ini")) {
            all += advice.problem + "\n" + advice.action + "\n";
        }
        // The search goes on after the end of the last piece found, so pieces must appear in the
        // listed order without overlapping: in the "infinite" case, "beyond the largest number"
        // must be found twice, once for each setting.
        std::size_t at = 0;
        for (const std::string& piece : c.warnings) {
            const std::size_t found = all.find(piece, at);
            // An ASSERT returns from the whole test body, so a missing piece stops every later
            // case too, not just this one.
            ASSERT_NE(found, std::string::npos) << "'" << piece << "' in\n" << all;
            at = found + piece.size();
        }
        // The ordered search cannot see advice beyond the listed pieces; this only makes a case
        // with no pieces have no advice, and one with pieces have some.
        EXPECT_EQ(all.empty(), c.warnings.empty()) << all;

        // The values are those the plug-in itself loads from the same file.
        LoadSettings();
        EXPECT_TRUE(SameValue(check.of(ShakeIntensity).value, ShakeIntensity));
        EXPECT_TRUE(SameValue(check.of(RequiredSpeed).value, RequiredSpeed));
    }
    // Puts back the globals that LoadSettings changed, so later tests start from zeros.
    ShakeIntensity = RequiredSpeed = 0.0f;
}

// Each setting's warnings name its own missing value, which the check then holds, and offer its
// line from the sample file.
TEST_F(SettingsCheckTest, EverySettingIsCheckedWithItsOwnMissingAndSampleValues) {
    // Each entry gives a key, the value used when it is missing, a sample value, and the global it
    // is stored in.
    for (const core::Setting& setting : core::SettingList) {
        SCOPED_TRACE(setting.key);
        const std::string key = setting.key;
        // Built with SettingText so the expected numbers are printed the same way the advice
        // prints them, in the shortest text that reads back as the value.
        const std::string uses = "so the plug-in uses " + SettingText(setting.missing);
        const std::string example = key + " = " + SettingText(setting.sample);
        // Dropping the first letter is one edit away, within the two edits the first test shows
        // count as a misspelling, where three do not.
        const std::string misspelt = key.substr(1);
        struct Case {
            std::string name, file;
            std::vector<std::string> pieces;
        };
        // Each file sets only this setting's line, or none, so the other setting's warnings appear
        // as well; reading found.warnings alone leaves them out.
        const Case cases[] = {
            {"not set",
             "[MAIN]\n",
             {key + " is not set in [MAIN], " + uses + ".",
              "Add the line " + example + " under [MAIN]."}},
            {"not a number",
             "[MAIN]\n" + key + "=fast\n",
             {key + " = fast is not a number, " + uses + ".",
              "Write a number, for example " + example + "."}},
            {"misspelt",
             "[MAIN]\n" + misspelt + "=1\n",
             {misspelt + " in [MAIN] is not a setting Velmorant knows; it is probably " + key +
                  " misspelt, " + uses + " for " + key + ".",
              "Correct it to " + key + "."}},
        };
        // Each case overwrites the same file before the check reads it.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            writeFile("velmorant.ini", c.file);
            const SettingsCheck check = CheckSettingsFile("velmorant.ini");
            const SettingCheck& found = check.of(*setting.store);
            // A missing line, an unparseable value and a misspelt key all leave the setting at its
            // missing value.
            EXPECT_TRUE(SameValue(found.value, setting.missing)) << found.value;
            std::string all;
            for (const Advice& advice : found.warnings) {
                all += advice.problem + "\n" + advice.action + "\n";
            }
            // Each piece is searched from the start, so unlike the first test these pieces may
            // appear in any order.
            for (const std::string& piece : c.pieces) {
                EXPECT_NE(all.find(piece), std::string::npos) << "'" << piece << "' in\n" << all;
            }
        }
    }
}

// Tests a file that is absent, a text file beside it, and a folder in its place.
TEST_F(SettingsCheckTest, AFileThatCannotBeReadIsSaidSo) {
    // Nothing has been written yet, so the name resolves to no file at all.
    EXPECT_EQ(CheckSettingsFile("velmorant.ini").file, SettingsCheck::File::Missing);
    EXPECT_FALSE(CheckSettingsFile("velmorant.ini").textFileBeside);
    writeFile("velmorant.ini.txt", "[MAIN]\n");
    // The ".txt" file beside it is detected even while velmorant.ini itself is missing.
    EXPECT_TRUE(CheckSettingsFile("velmorant.ini").textFileBeside);
    // Beside a real velmorant.ini, it is named too: Explorer may show both alike.
    writeFile("velmorant.ini", "[MAIN]\nShakeIntensity=1\nRequiredSpeed=1\n");
    const SettingsCheck both = CheckSettingsFile("velmorant.ini");
    EXPECT_TRUE(both.textFileBeside);
    const std::vector<Advice> advice = SettingsAdvice(both, "velmorant.ini");
    ASSERT_EQ(advice.size(), 1u);
    EXPECT_EQ(advice[0].problem,
              "velmorant.ini.txt is here too, which the plug-in never reads "
              "(Explorer may show both as velmorant.ini).");
    EXPECT_EQ(advice[0].action,
              "Copy any change you made in velmorant.ini.txt into "
              "velmorant.ini, then delete velmorant.ini.txt.");
    // The file is removed first, since create_directory reports an error when a file of that name
    // exists.
    std::filesystem::remove("velmorant.ini");
    std::filesystem::create_directory("velmorant.ini");
    // A folder named velmorant.ini is told apart from a missing file and from a readable one.
    EXPECT_EQ(CheckSettingsFile("velmorant.ini").file, SettingsCheck::File::Folder);
}

// Round trip: the text SettingText prints for a value, written as the setting, must read back
// exactly through the checker, so == is enough here, with no NaN among the values.
TEST_F(SettingsCheckTest, ValuesArePrintedSoTheyReadBackTheSame) {
    // Includes 2 to the power 24, a value below 1e-6, a negative one, and the largest finite
    // float.
    for (const float value : {0.05f, 0.5f, -1.0f, 16777216.0f, 1e-7f, 3.4028235e38f}) {
        SCOPED_TRACE(value);
        const std::string text = SettingText(value);
        writeFile("velmorant.ini", "[MAIN]\nShakeIntensity=" + text + "\n");
        EXPECT_EQ(CheckSettingsFile("velmorant.ini").of(ShakeIntensity).value, value) << text;
        // A comma would end the number where the checker reads it, as the decimal comma case reads
        // 1,5 as 1, so a printed value must never contain one.
        EXPECT_EQ(text.find(','), std::string::npos);
    }
}

}  // namespace
}  // namespace checker
