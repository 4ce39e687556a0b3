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
#include "velmorant_version.h"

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

// The PE host for programs with its options, which runs the checker.
std::vector<std::string> ProgramHost(std::vector<std::string> options = {}) {
    options.insert(options.begin(), VELMORANT_PROGRAM_HOST);
    return options;
}

class ShippedChecker : public CheckerTwin {
public:
    explicit ShippedChecker(std::vector<std::string> host = ProgramHost(),
                            PromptOutput promptOutput = PromptOutput::Pipe)
        : host(std::move(host)), promptOutput(promptOutput) {}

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
        command.insert(command.end(), host.begin(), host.end());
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
    std::vector<std::string> host;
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

TEST_F(ShippingChecker, FilesWhosePathsPassMaxPathAreFoundAndRead) {
    situations::FilesWhosePathsPassMaxPathAreFoundAndRead(checker, folder);
}

// From a command prompt that shows the report in its console window: the console's wide
// output, every script included.
TEST_F(ShippingChecker, InAPromptsConsoleFoldersAndProgramsOfAnyNameAreNamed) {
    situations::FoldersAndProgramsOfAnyNameAreCheckedAndNamed(
        ShippedChecker(ProgramHost(), PromptOutput::Console), folder);
}

// Relocated, its preferred base taken, the program reports the same.
TEST_F(ShippingChecker, RelocatedEachCauseIsNamedInTheSameWords) {
    situations::EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule(
        ShippedChecker(ProgramHost({"--base-taken"})), folder);
}

// The live check: the PE host plays the game (the stand-in game's image of a build, the shipping
// DLL loaded into it as a plug-in loader loads it) and runs the shipping checker beside it in the
// same process, which reads the host's process as the running game. The reports are those of
// the checker's twins looking at the substitute host's game while it runs (its live scenarios),
// but for the problem a 64-bit checker's twin has with its 64-bit DLL.
struct LiveSituation {
    const char* name;
    std::uint32_t build;               // the game's, 0 for none the plug-in knows
    std::vector<std::string> loaded;   // into the game: the DLL in its folder, a copy elsewhere
    std::vector<std::string> patched;  // sites another program took after the plug-in hooked them
    const char* runsIn;                // the game's current folder, in its folder
    const char* settings;              // velmorant.ini there
    int status;
    std::string report;  // GAME-FOLDER for the game's folder, VERSION for the release
};

constexpr const char* Settings = "[MAIN]\r\nShakeIntensity = 0.05\r\nRequiredSpeed = 0.5\r\n";

const std::string SettingsReport =
    "Settings: velmorant.ini, which the plug-in reads in the folder the game runs in\n"
    "  (the game's folder, unless a shortcut starts it elsewhere).\n"
    "  ShakeIntensity = 0.05\n"
    "  RequiredSpeed = 0.5\n"
    "  No shake at or below speed 0.5; at speed 1 the strength is 0.05.\n";
const std::string KnownGameReport =
    "Velmorant VERSION check\n"
    "Game folder: GAME-FOLDER\n"
    "Game: game.exe, build 1001, which Velmorant works with.\n"
    "Plug-in: velmorant.dll, version VERSION, the same as this check.\n" +
    SettingsReport;

const LiveSituation liveSituations[] = {
    {"hooked",
     1001,
     {"velmorant.dll"},
     {},
     ".",
     Settings,
     0,
     KnownGameReport +
         "Running game: game.exe, build 1001, as its memory shows.\n"
         "  Loaded in it: velmorant.dll, Velmorant VERSION, active.\n"
         "  The game's tick and settings calls lead into velmorant.dll: Velmorant is\n"
         "    hooked.\n"
         "Result: Velmorant is loaded and hooked: the camera shakes at speeds above 0.5.\n"},
    {"second_copy",
     1001,
     {"velmorant.dll", "../velmorant_again.dll"},
     {},
     ".",
     Settings,
     0,
     KnownGameReport +
         "Running game: game.exe, build 1001, as its memory shows.\n"
         "  Loaded in it: velmorant.dll, Velmorant VERSION, active.\n"
         "  Loaded in it: velmorant_again.dll, Velmorant VERSION, inert: only one copy ever\n"
         "    runs.\n"
         "  The game's tick and settings calls lead into velmorant.dll: Velmorant is\n"
         "    hooked.\n"
         "Result: Velmorant is loaded and hooked: the camera shakes at speeds above 0.5.\n"},
    {"patched_after_us",
     1001,
     {"velmorant.dll"},
     {"tick"},
     ".",
     Settings,
     1,
     KnownGameReport +
         "Running game: game.exe, build 1001, as its memory shows.\n"
         "  Loaded in it: velmorant.dll, Velmorant VERSION.\n"
         "  The game's tick call leads into memory of no file: another program took it.\n"
         "  The game's settings call leads into velmorant.dll.\n"
         "Problem: Another program changed a call Velmorant hooks: Velmorant runs there\n"
         "  only if that program passes the call on.\n"
         "  What to do: If the camera does not shake in the game, take out the other\n"
         "    plug-in that changes the same call.\n"
         "Result: Velmorant is loaded, but the game's calls do not all lead into it.\n"},
    {"without_plugin",
     1001,
     {},
     {},
     ".",
     Settings,
     1,
     KnownGameReport +
         "Running game: game.exe, build 1001, as its memory shows.\n"
         "Problem: Velmorant is not loaded in it: the game does not load velmorant.dll by\n"
         "  itself, and no plug-in loader loaded it.\n"
         "  What to do: Install a plug-in loader for the game that loads velmorant.dll\n"
         "    (see Velmorant-README.txt), restart the game and check again.\n"
         "Result: the game runs without Velmorant: no plug-in loader loaded it.\n"},
    {"unknown_build",
     0,
     {"velmorant.dll"},
     {},
     ".",
     Settings,
     1,
     "Velmorant VERSION check\n"
     "Game folder: GAME-FOLDER\n"
     "Game: game.exe.\n"
     "Problem: game.exe is not a build of the game that Velmorant knows, so Velmorant\n"
     "  does nothing in it.\n"
     "  What to do: If this is not the game's program, drop the game's program on\n"
     "    velmorant-check.\n"
     "Plug-in: velmorant.dll, version VERSION, the same as this check.\n" +
         SettingsReport +
         "Running game: game.exe, no build Velmorant knows, as its memory shows.\n"
         "  Loaded in it: velmorant.dll, Velmorant VERSION.\n"
         "Result: Velmorant will do nothing in this game: it is an unknown build.\n"},
    // A shortcut starts the game in another folder, whose settings are judged.
    {"runs_elsewhere",
     1001,
     {"velmorant.dll"},
     {},
     "shortcut",
     "[MAIN]\r\nShakeIntensity = 0.2\r\nRequiredSpeed = 0\r\n",
     0,
     "Velmorant VERSION check\n"
     "Game folder: GAME-FOLDER\n"
     "Game: game.exe, build 1001, which Velmorant works with.\n"
     "Plug-in: velmorant.dll, version VERSION, the same as this check.\n"
     "Settings: velmorant.ini, which the plug-in reads in the folder the running game\n"
     "  runs in (not the game's folder): GAME-FOLDER\\shortcut\n"
     "  ShakeIntensity = 0.2\n"
     "  RequiredSpeed = 0\n"
     "  No shake standing still; at speed 1 the strength is 0.2.\n"
     "Running game: game.exe, build 1001, as its memory shows.\n"
     "  Loaded in it: velmorant.dll, Velmorant VERSION, active.\n"
     "  The game's tick and settings calls lead into velmorant.dll: Velmorant is\n"
     "    hooked.\n"
     "Result: Velmorant is loaded and hooked: the camera shakes whenever the vehicle\n"
     "  moves.\n"},
};

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The report with its paths on the lines they start on, whole: where a path breaks, after a
// separator, or whether it begins a line of its own, depends on the length of the test's folder.
std::string Unbroken(const std::string& report) {
    std::string joined;
    for (std::size_t at = 0; at < report.size(); ++at) {
        const std::size_t next = report.find_first_not_of(' ', at + 1);
        if (report[at] == '\n' && next != std::string::npos && next > at + 1 &&
            (report.compare(next, 3, "Z:\\") == 0 || (at > 0 && report[at - 1] == '\\'))) {
            joined += report[at - 1] == '\\' ? "" : " ";
            at = next - 1;
        } else {
            joined += report[at];
        }
    }
    return joined;
}

TEST_F(ShippingChecker, TheLiveCheckReadsTheGameTheShippingDllRunsIn) {
    for (const LiveSituation& situation : liveSituations) {
        SCOPED_TRACE(situation.name);
        const fs::path game = folder / situation.name / "The Game";
        fs::create_directories(game);
        situations::WriteGameProgram(game / "game.exe", situation.build);
        fs::copy_file(VELMORANT_SHIPPING_DLL, game / "velmorant.dll");
        fs::copy_file(VELMORANT_SHIPPING_DLL, game.parent_path() / "velmorant_again.dll");
        fs::create_directories(game / situation.runsIn);
        writeFile(game / situation.runsIn / "velmorant.ini", situation.settings);
        std::vector<std::string> host{VELMORANT_GAME_PROGRAM_HOST, "--game",
                                      (game / "game.exe").string(),
                                      situation.build ? std::to_string(situation.build) : "none"};
        for (const std::string& library : situation.loaded) {
            host.insert(host.end(), {"--load", (game / library).lexically_normal().string()});
        }
        for (const std::string& site : situation.patched) {
            host.insert(host.end(), {"--patch", site});
        }
        // The game, and the checker with it, runs in its current folder.
        fs::current_path(game / situation.runsIn);
        const CheckRun run = ShippedChecker(host).check({game});
        fs::current_path(folder);
        EXPECT_EQ(run.status, situation.status) << run.output;
        EXPECT_EQ(Unbroken(run.output),
                  Unbroken(Replaced(Replaced(situation.report, "GAME-FOLDER", WindowsName(game)),
                                    "VERSION", VelmorantVersion)));
    }
}

}  // namespace
}  // namespace checker
