#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The situations the checker is tested in, with what its report must say in each: one set,
// which every build of the checker runs, from the checker's code called directly to the
// shipping velmorant-check.exe run in the PE host (a twin of each kind: CheckerTwin). Each
// situation lays out its folders under `folder`, the current folder, and starts the checker
// there or in a folder of its own, with arguments or without, from a command prompt or as a
// double-click does.
namespace checker::situations {

struct CheckRun {
    int status;
    std::string output;
    std::vector<std::string> lines;
    bool inputLeft;                       // whether the run left its input unread
    std::string joined;                   // the output with each line's continuations joined to it
    std::vector<std::string> paragraphs;  // the lines of `joined`
};

// A game's program of `build` (of no build's signature for 0), of a real game's size.
void WriteGameProgram(const std::filesystem::path& path, std::uint32_t build);

// The report's lines, each with its continuations joined to it, from what a run printed.
CheckRun ReadRun(int status, std::string output, bool inputLeft);

// One build of the checker, and how its report shows a path.
class CheckerTwin {
public:
    // Runs the checker in the current folder with `arguments` (full or relative to it), from a
    // command prompt, or in a console window of its own (`ownConsole`), as Explorer starts it
    // on a double-click or a file dropped on it.
    CheckRun check(const std::vector<std::filesystem::path>& arguments,
                   bool ownConsole = false) const {
        return run(arguments, ownConsole);
    }
    // A full path as the report names it.
    virtual std::string shown(const std::filesystem::path& path) const = 0;

protected:
    ~CheckerTwin() = default;
    virtual CheckRun run(const std::vector<std::filesystem::path>& arguments,
                         bool ownConsole) const = 0;
};

void EachInstallationGetsTheOneOutcomeItsFindingsLeadTo(const CheckerTwin& twin,
                                                        const std::filesystem::path& folder);
void EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule(
    const CheckerTwin& twin, const std::filesystem::path& folder);
void APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo(const CheckerTwin& twin,
                                                             const std::filesystem::path& folder);
void TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem(const CheckerTwin& twin,
                                                              const std::filesystem::path& folder);
void FoldersAndProgramsOfAnyNameAreCheckedAndNamed(const CheckerTwin& twin,
                                                   const std::filesystem::path& folder);
void NothingToCheckIsSaidWithWhatToDoAndStatus2(const CheckerTwin& twin,
                                                const std::filesystem::path& folder);
void AProgramThatIsNoGameIsNamedWithWhatToDo(const CheckerTwin& twin,
                                             const std::filesystem::path& folder);
void ACopyOfABuildItWorksInBesideTheGameIsNamedWithHowToPutItBack(
    const CheckerTwin& twin, const std::filesystem::path& folder);
void CopiesOfThePlugInInTheGamesFoldersAreNamed(const CheckerTwin& twin,
                                                const std::filesystem::path& folder);
void FilesWhosePathsPassMaxPathAreFoundAndRead(const CheckerTwin& twin,
                                               const std::filesystem::path& folder);

}  // namespace checker::situations
