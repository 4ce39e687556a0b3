// The checker's situations (checker_situations.h) run on the shipping velmorant-check.exe, the
// one players get, in the PE host for programs under qemu-i386: one host process a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "checker/checker_situations.h"
#include "support/library_argument.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace checker {
namespace {

using situations::CheckerTwin;
using situations::CheckRun;

// What the player types while the report is shown: one Enter, and more that a wait for Enter
// must leave unread.
constexpr std::string_view TypedInput = "\nleft for the next program\n";

// A path as the checker gets and shows it in the PE host, where the Linux root is drive Z:.
std::string WindowsName(const fs::path& path) {
    const std::u8string bytes = path.u8string();
    std::string name(bytes.begin(), bytes.end());
    for (char& c : name) {
        c = c == '/' ? '\\' : c;
    }
    return path.is_absolute() ? "Z:" + name : name;
}

// The C runtime writes each line end to a pipe as CR LF, in text mode: the report's lines are
// compared without the CR, which must be there.
std::string WithoutCarriageReturns(const std::string& output) {
    std::string lines;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\n') {
            EXPECT_TRUE(at > 0 && output[at - 1] == '\r') << "a line end without CR at " << at;
        }
        if (output[at] != '\r' || at + 1 >= output.size() || output[at + 1] != '\n') {
            lines += output[at];
        }
    }
    return lines;
}

// Where a command prompt's run writes: to a pipe, or to the prompt's console window.
enum class PromptOutput { Pipe, Console };

class ShippedChecker : public CheckerTwin {
public:
    explicit ShippedChecker(std::vector<std::string> hostOptions = {},
                            PromptOutput promptOutput = PromptOutput::Pipe)
        : hostOptions(std::move(hostOptions)), promptOutput(promptOutput) {}

    std::string shown(const fs::path& path) const override { return WindowsName(path); }

protected:
    // Standard input is a file of what the player types, whose offset the host shares with
    // this process: how far it was read tells whether the checker waited for Enter. The
    // output reaches the pipe read here directly, or as a console's text through the host.
    CheckRun run(const std::vector<fs::path>& arguments, bool ownConsole) const override {
        char inputName[] = "/tmp/velmorant-typed-XXXXXX";
        const int typed = ::mkstemp(inputName);
        EXPECT_GE(typed, 0);
        ::unlink(inputName);
        EXPECT_EQ(::write(typed, TypedInput.data(), TypedInput.size()),
                  static_cast<ssize_t>(TypedInput.size()));
        ::lseek(typed, 0, SEEK_SET);
        int output[2];
        EXPECT_EQ(::pipe(output), 0);

        std::vector<std::string> command;
        if (!std::string(VELMORANT_EMULATOR).empty()) {
            command.push_back(VELMORANT_EMULATOR);
        }
        command.push_back(VELMORANT_PROGRAM_HOST);
        command.insert(command.end(), hostOptions.begin(), hostOptions.end());
        const bool console = ownConsole || promptOutput == PromptOutput::Console;
        if (console) {
            command.push_back(ownConsole ? "--own-console" : "--console");
        }
        command.push_back(LibraryArgument());
        for (const fs::path& argument : arguments) {
            command.push_back(WindowsName(argument));
        }
        std::vector<char*> argv;
        for (std::string& part : command) {
            argv.push_back(part.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, typed, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_addclose(&actions, output[0]);
        pid_t child = 0;
        EXPECT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        std::string printed;
        char buffer[4096];
        for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
            printed.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(output[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        const off_t read = ::lseek(typed, 0, SEEK_CUR);
        ::close(typed);
        EXPECT_TRUE(WIFEXITED(status)) << printed;
        // The wait reads the Enter and nothing after it.
        EXPECT_TRUE(read == 0 || read == 1) << read << " bytes of the input read";
        return situations::ReadRun(WEXITSTATUS(status),
                                   console ? printed : WithoutCarriageReturns(printed), read == 0);
    }

private:
    std::vector<std::string> hostOptions;
    PromptOutput promptOutput;
};

class ShippingChecker : public ScratchFolderTest {
protected:
    const ShippedChecker checker;
};

TEST_F(ShippingChecker, EachInstallationGetsTheOneOutcomeItsFindingsLeadTo) {
    situations::EachInstallationGetsTheOneOutcomeItsFindingsLeadTo(checker, folder);
}

TEST_F(ShippingChecker, EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule) {
    situations::EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule(checker, folder);
}

TEST_F(ShippingChecker, APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo) {
    situations::APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo(checker, folder);
}

TEST_F(ShippingChecker, TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem) {
    situations::TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem(checker, folder);
}

TEST_F(ShippingChecker, FoldersAndProgramsOfAnyNameAreCheckedAndNamed) {
    situations::FoldersAndProgramsOfAnyNameAreCheckedAndNamed(checker, folder);
}

TEST_F(ShippingChecker, NothingToCheckIsSaidWithWhatToDoAndStatus2) {
    situations::NothingToCheckIsSaidWithWhatToDoAndStatus2(checker, folder);
}

TEST_F(ShippingChecker, AProgramThatIsNoGameIsNamedWithWhatToDo) {
    situations::AProgramThatIsNoGameIsNamedWithWhatToDo(checker, folder);
}

TEST_F(ShippingChecker, ACopyOfABuildItWorksInBesideTheGameIsNamedWithHowToPutItBack) {
    situations::ACopyOfABuildItWorksInBesideTheGameIsNamedWithHowToPutItBack(checker, folder);
}

TEST_F(ShippingChecker, CopiesOfThePlugInInTheGamesFoldersAreNamed) {
    situations::CopiesOfThePlugInInTheGamesFoldersAreNamed(checker, folder);
}

// From a command prompt that shows the report in its console window: the console's wide
// output, every script included.
TEST_F(ShippingChecker, InAPromptsConsoleFoldersAndProgramsOfAnyNameAreNamed) {
    situations::FoldersAndProgramsOfAnyNameAreCheckedAndNamed(
        ShippedChecker({}, PromptOutput::Console), folder);
}

// Relocated, its preferred base taken, the program reports the same.
TEST_F(ShippingChecker, RelocatedEachCauseIsNamedInTheSameWords) {
    situations::EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule(
        ShippedChecker({"--base-taken"}), folder);
}

}  // namespace
}  // namespace checker
