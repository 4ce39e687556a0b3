/*
 * Tests DecideVerdict, which turns the checker's findings about the game, its plug-in, its
 * settings file and, optionally, its running process into an Outcome and a one-line explanation.
 * Each case builds only the findings it needs. The expectations fix an order of precedence: the
 * game's identity is judged before the plug-in, the plug-in before the settings file, and the
 * file's form before its values. Most lines are matched by a fragment, and some in full where the
 * wording matters. ExitStatus is checked alongside each verdict.
 */
#include "checker/verdict.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "core/settings.h"
#include "support/infinity.h"

using core::RequiredSpeed;
using core::ShakeIntensity;

namespace checker {
namespace {

using Kind = GameIdentification::Kind;
using State = PluginInstallation::State;
using File = SettingsCheck::File;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Builds a settings finding with nothing wrong before the values: the file was read, it has one
// main section, and both ShakeIntensity and RequiredSpeed are set to the given numbers. The
// verdict then rests on those two values alone.
SettingsCheck Settings(float intensity, float required) {
    SettingsCheck settings;
    settings.file = File::Read;
    settings.mainSections = 1;
    for (const auto& [store, value] :
         {std::pair{&ShakeIntensity, intensity}, std::pair{&RequiredSpeed, required}}) {
        SettingCheck& setting = settings.of(*store);
        setting.set = true;
        setting.text = "x";
        setting.value = value;
    }
    return settings;
}

TEST(VerdictTest, TheFirstFindingThatStopsTheShakeDecides) {
    // Build 1001 is the one these cases treat as known; "other build" uses 3210 to show that any
    // other build does nothing.
    const GameIdentification game1001{Kind::Identified, 1001, 0x00400000};
    PluginInstallation installed;
    installed.state = State::Installed;
    struct Case {
        std::string name;
        GameIdentification game;
        State plugin;
        SettingsCheck settings;
        Outcome outcome;
        std::string reason;  // a piece of the verdict line
    };
    // The faulty findings below are built by copying one another, so each copy keeps the faults of
    // its source. For example, `lineEnds` is `unset` plus CR line ends, and `colon` is `unset`
    // plus a line written with a colon.
    const SettingsCheck good = Settings(0.05f, 20);
    SettingsCheck missing;
    SettingsCheck txt;
    txt.textFileBeside = true;
    SettingsCheck folder;
    folder.file = File::Folder;
    SettingsCheck unreadable;
    unreadable.file = File::Unreadable;
    // A read file with no main section and neither setting set; only the UTF-16 flag separates it
    // from `noMain`, which copies it.
    SettingsCheck utf16 = Settings(0, 0);
    utf16.utf16 = true;
    utf16.mainSections = 0;
    utf16.of(ShakeIntensity).set = utf16.of(RequiredSpeed).set = false;
    SettingsCheck noMain = utf16;
    noMain.utf16 = false;
    // Intensity is not set, but a misspelt key was found, and the verdict names the misspelling
    // rather than just "not set".
    SettingsCheck misspelt = Settings(0, 1);
    misspelt.of(ShakeIntensity).set = false;
    misspelt.of(ShakeIntensity).misspelling = "ShakeIntesity";
    SettingsCheck unset = misspelt;
    unset.of(ShakeIntensity).misspelling.clear();
    SettingsCheck lineEnds = unset;
    lineEnds.carriageReturns = true;
    SettingsCheck blank = noMain;
    blank.blank = blank.noSettingLines = true;
    SettingsCheck comments = noMain;
    comments.noSettingLines = true;
    SettingsCheck colon = unset;
    colon.of(ShakeIntensity).withColon = "ShakeIntensity: 0.05";
    SettingsCheck zero = Settings(0, 1);
    // An intensity of 0 carries a warning, and the expected verdict reports the shake as off.
    zero.of(ShakeIntensity).warnings = {{"is 0", "set it"}};
    // A case named "X before Y" has both faults and shows that X is the one reported. For example,
    // an unknown game whose plug-in and settings are also missing still gets DoesNothing for the
    // game. A required speed of minus infinity is below every speed, so the verdict adds that the
    // shake is asked for even when standing still.
    const Case cases[] = {
        {"all well", game1001, State::Installed, good, Outcome::WillShake,
         "Result: the camera will shake at speeds above 20, once a plug-in loader loads "
         "velmorant.dll into the game."},
        {"any movement", game1001, State::Installed, Settings(1, 0), Outcome::WillShake,
         "Result: the camera will shake whenever the vehicle moves, once a plug-in loader loads "
         "velmorant.dll into the game."},
        {"even standing still", game1001, State::Installed, Settings(1, -infinity),
         Outcome::WillShake, "whenever the vehicle moves (and asks for a shake standing still)"},
        {"unknown game before anything else",
         {Kind::Identified, 0, 0},
         State::Missing,
         missing,
         Outcome::DoesNothing,
         "unknown build"},
        {"other build",
         {Kind::Identified, 3210, 0},
         State::Installed,
         good,
         Outcome::DoesNothing,
         "3210"},
        {"64-bit game",
         {Kind::NotX86, 0, 0},
         State::Installed,
         good,
         Outcome::DoesNothing,
         "32-bit"},
        {"damaged game",
         {Kind::Damaged, 0, 0},
         State::Installed,
         good,
         Outcome::DoesNothing,
         "damaged"},
        {"packed game",
         {Kind::Packed, 0, 0},
         State::Missing,
         missing,
         Outcome::CannotTell,
         "packed"},
        {"no plug-in before the settings", game1001, State::Missing, missing, Outcome::NotInstalled,
         "velmorant.dll is missing"},
        {"not Velmorant", game1001, State::NotVelmorant, good, Outcome::NotInstalled,
         "not Velmorant"},
        {"64-bit plug-in", game1001, State::NotX86, good, Outcome::NotInstalled, "32-bit"},
        {"settings missing", game1001, State::Installed, missing, Outcome::NeverShakes,
         "velmorant.ini is missing"},
        {"settings named .txt", game1001, State::Installed, txt, Outcome::NeverShakes,
         "velmorant.ini has .txt added to its name"},
        {"settings a folder", game1001, State::Installed, folder, Outcome::NeverShakes, "folder"},
        {"settings unreadable", game1001, State::Installed, unreadable, Outcome::NeverShakes,
         "cannot be read"},
        {"UTF-16 before no [MAIN]", game1001, State::Installed, utf16, Outcome::NeverShakes,
         "UTF-16"},
        {"no [MAIN]", game1001, State::Installed, noMain, Outcome::NeverShakes, "[MAIN]"},
        {"misspelt", game1001, State::Installed, misspelt, Outcome::NeverShakes, "ShakeIntesity"},
        {"not set", game1001, State::Installed, unset, Outcome::NeverShakes, "not set"},
        {"intensity 0", game1001, State::Installed, zero, Outcome::NeverShakes, "off"},
        {"CR line ends before not set", game1001, State::Installed, lineEnds, Outcome::NeverShakes,
         "Result: the camera will never shake: velmorant.ini ends lines with CR alone."},
        {"empty", game1001, State::Installed, blank, Outcome::NeverShakes,
         "Result: the camera will never shake: velmorant.ini is empty."},
        {"comments alone", game1001, State::Installed, comments, Outcome::NeverShakes,
         "Result: the camera will never shake: velmorant.ini has no settings in it."},
        {"':' for '=' before not set", game1001, State::Installed, colon, Outcome::NeverShakes,
         "Result: the camera will never shake: ShakeIntensity has ':' for '='."},
        // The plug-in passes the NaN on: what the game's camera makes of it is not known.
        {"intensity NaN", game1001, State::Installed, Settings(nan, 1), Outcome::CannotTell,
         "Result: cannot tell what the camera does: the plug-in passes the game a strength of "
         "NaN."},
        {"speed NaN", game1001, State::Installed, Settings(1, nan), Outcome::NeverShakes, "NaN"},
        {"speed infinite", game1001, State::Installed, Settings(1, infinity), Outcome::NeverShakes,
         "RequiredSpeed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the state is set on a fresh PluginInstallation, so no other plug-in finding can
        // sway the verdict.
        PluginInstallation plugin;
        plugin.state = c.plugin;
        // No running game is passed here, so only the findings from disk are judged.
        const Verdict verdict = DecideVerdict(c.game, plugin, c.settings, "velmorant.ini");
        EXPECT_EQ(verdict.outcome, c.outcome) << verdict.line;
        EXPECT_NE(verdict.line.find(c.reason), std::string::npos) << verdict.line;
        // With 0, ExitStatus gives 0 only for WillShake; with 1 it gives 1 for every case here,
        // whatever the outcome.
        EXPECT_EQ(ExitStatus(verdict.outcome, 0), c.outcome == Outcome::WillShake ? 0 : 1);
        EXPECT_EQ(ExitStatus(verdict.outcome, 1), 1);
    }
}

TEST(VerdictTest, WhileTheGameRunsItsMemoryDecidesWhetherVelmorantIsLoadedAndHooked) {
    using Lead = SiteLead::Kind;
    // Builds what was read from a running process: the program was found in memory with the given
    // build, `copies` entries in memory.copies, and one site per lead. Zero copies is the case
    // that runs without the plug-in.
    const auto runningGame = [](ProcessView::Access access, std::uint32_t build, std::size_t copies,
                                std::vector<Lead> sites) {
        RunningGame game;
        game.program = "game.exe";
        game.access = access;
        game.memory.programFound = true;
        game.memory.build = build;
        game.memory.copies.resize(copies);
        for (const Lead lead : sites) {
            game.memory.sites.push_back({lead, 0, {}});
        }
        return game;
    };
    constexpr auto readable = ProcessView::Access::Readable;
    struct Case {
        std::string name;
        RunningGame game;
        SettingsCheck settings;
        Outcome outcome;
        std::string reason;
    };
    const SettingsCheck good = Settings(0.05f, 20);
    // Every site must lead to Lead::Velmorant for the game to count as hooked; a single site with
    // another lead gives NotHooked. Denied and Gone access both give CannotTell, and Gone reads
    // like the packed game, hence the "packed" fragment.
    const Case cases[] = {
        {"loaded and hooked", runningGame(readable, 1001, 1, {Lead::Velmorant, Lead::Velmorant}),
         good, Outcome::WillShake,
         "Result: Velmorant is loaded and hooked: the camera shakes at speeds above 20."},
        {"hooked, yet the settings keep it still",
         runningGame(readable, 1001, 1, {Lead::Velmorant, Lead::Velmorant}), Settings(0, 20),
         Outcome::NeverShakes, "never shake"},
        {"running without the plug-in",
         runningGame(readable, 1001, 0, {Lead::GamesOwnCall, Lead::GamesOwnCall}), good,
         Outcome::NotLoaded,
         "Result: the game runs without Velmorant: no plug-in loader loaded it."},
        {"a site another program took",
         runningGame(readable, 1001, 1, {Lead::NoModule, Lead::Velmorant}), good,
         Outcome::NotHooked, "do not all lead into it"},
        {"loaded, nothing hooked",
         runningGame(readable, 1001, 1, {Lead::GamesOwnCall, Lead::GamesOwnCall}), good,
         Outcome::NotHooked, "do not all lead into it"},
        {"an unknown build read from memory", runningGame(readable, 0, 1, {}), good,
         Outcome::DoesNothing, "unknown build"},
        {"not the player's to read", runningGame(ProcessView::Access::Denied, 0, 0, {}), good,
         Outcome::CannotTell, "not yours to read"},
        {"ended while checked: told as not running",
         runningGame(ProcessView::Access::Gone, 0, 0, {}), good, Outcome::CannotTell, "packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder holds no plug-in: while the game runs, what is loaded in it counts.
        PluginInstallation missing;
        // With readable memory the game is identified by the build read from it; otherwise it is
        // passed as Packed, as the packed-game case above does.
        const GameIdentification game{Kind::Identified, c.game.memory.build, 0x00400000};
        const GameIdentification packed{Kind::Packed, 0, 0};
        // The running game is passed by pointer; the first test's calls pass none.
        const Verdict verdict =
            DecideVerdict(c.game.access == ProcessView::Access::Readable ? game : packed, missing,
                          c.settings, "velmorant.ini", &c.game);
        EXPECT_EQ(verdict.outcome, c.outcome) << verdict.line;
        EXPECT_NE(verdict.line.find(c.reason), std::string::npos) << verdict.line;
        // Only WillShake gives exit status 0 when the base status is 0.
        EXPECT_EQ(ExitStatus(verdict.outcome, 0), c.outcome == Outcome::WillShake ? 0 : 1);
    }
}

}  // namespace
}  // namespace checker
