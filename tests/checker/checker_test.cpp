/*
 * Runs the shared checker situations on the checker's code, called inside the test's own process.
 * Each test hands one situation the fixture's scratch folder and a CalledChecker, so the
 * expectations live in the situations and are the same for every twin. CalledChecker passes the
 * paths to RunChecker as byte strings and collects what the checker writes through a
 * RecordingConsole. It then gives ReadRun the status, the output and whether the run waited for
 * Enter.
 */
#include "checker/checker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "checker/checker_situations.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace checker {
namespace {

using situations::CheckerTwin;
using situations::CheckRun;

// The report as a string, and whether the player was asked to press Enter.
class RecordingConsole : public PlayerConsole {
public:
    // Appends, so a report written in many pieces ends up as one string, in the order it was
    // written.
    void write(std::string_view text) override { output += text; }
    // Only notes the request and returns at once, so a run started as from its own console does
    // not block the test.
    void waitForEnter() override { waited = true; }

    std::string output;
    bool waited = false;
};

// The checker's code called directly, with the arguments as it takes them: UTF-8 on Windows,
// the names' bytes elsewhere.
class CalledChecker : public CheckerTwin {
public:
    std::string shown(const fs::path& path) const override { return path.string(); }

protected:
    // Each path's u8string is copied unit by unit into a new string built from its iterator range,
    // so on Windows the checker gets UTF-8.
    CheckRun run(const std::vector<fs::path>& arguments, bool ownConsole) const override {
        CheckerStart start{{}, ownConsole};
        for (const fs::path& argument : arguments) {
            const std::u8string text = argument.u8string();
            start.arguments.emplace_back(text.begin(), text.end());
        }
        RecordingConsole console;
        const int status = RunChecker(start, console);
        // A run that waited for Enter has read its input, so inputLeft is true only when
        // waitForEnter was never called.
        return situations::ReadRun(status, console.output, !console.waited);
    }
};

class CheckerTest : public ScratchFolderTest {
protected:
    const CalledChecker checker;
};

TEST_F(CheckerTest, EachInstallationGetsTheOneOutcomeItsFindingsLeadTo) {
    situations::EachInstallationGetsTheOneOutcomeItsFindingsLeadTo(checker, folder);
}

TEST_F(CheckerTest, EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule) {
    situations::EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule(checker, folder);
}

TEST_F(CheckerTest, APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo) {
    situations::APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo(checker, folder);
}

TEST_F(CheckerTest, TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem) {
    situations::TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem(checker, folder);
}

TEST_F(CheckerTest, FoldersAndProgramsOfAnyNameAreCheckedAndNamed) {
    situations::FoldersAndProgramsOfAnyNameAreCheckedAndNamed(checker, folder);
}

TEST_F(CheckerTest, NothingToCheckIsSaidWithWhatToDoAndStatus2) {
    situations::NothingToCheckIsSaidWithWhatToDoAndStatus2(checker, folder);
}

TEST_F(CheckerTest, AProgramThatIsNoGameIsNamedWithWhatToDo) {
    situations::AProgramThatIsNoGameIsNamedWithWhatToDo(checker, folder);
}

TEST_F(CheckerTest, ACopyOfABuildItWorksInBesideTheGameIsNamedWithHowToPutItBack) {
    situations::ACopyOfABuildItWorksInBesideTheGameIsNamedWithHowToPutItBack(checker, folder);
}

TEST_F(CheckerTest, CopiesOfThePlugInInTheGamesFoldersAreNamed) {
    situations::CopiesOfThePlugInInTheGamesFoldersAreNamed(checker, folder);
}

TEST_F(CheckerTest, FilesWhosePathsPassMaxPathAreFoundAndRead) {
    situations::FilesWhosePathsPassMaxPathAreFoundAndRead(checker, folder);
}

}  // namespace
}  // namespace checker
