#include "checker/checker.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "checker/foreign_names.h"
#include "checker/plain_lines.h"
#include "checker/unreadable_file.h"
#include "pe_image/pe32_writer.h"
#include "substitute_host/game_builds.h"
#include "support/scratch_folder.h"
#include "velmorant_version.h"

namespace fs = std::filesystem;

namespace checker {
namespace {

// What a report ends with when the camera will shake and the game is not running.
const std::string GameNotRunningLine =
    "Running game: none. To see that the game loads Velmorant, start it through its plug-in "
    "loader and check again while it runs.\n";

struct CheckRun {
    int status;
    std::string output;
    std::vector<std::string> lines;
    bool inputLeft;                       // whether the run left its input unread
    std::string joined;                   // the output with each line's continuations joined to it
    std::vector<std::string> paragraphs;  // the lines of `joined`
};

// `output` with every line break that continues a line (one followed by an indent) made a
// space, so that a name broken across two lines is found whole.
std::string Joined(const std::string& output) {
    std::string joined;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\n' && at + 1 < output.size() && output[at + 1] == ' ') {
            joined += ' ';
            at = output.find_first_not_of(' ', at + 1) - 1;
        } else {
            joined += output[at];
        }
    }
    return joined;
}

// The report as a string, and whether the player was asked to press Enter.
class RecordingConsole : public PlayerConsole {
public:
    void write(std::string_view text) override { output += text; }
    void waitForEnter() override { waited = true; }

    std::string output;
    bool waited = false;
};

// The arguments as the checker takes them: UTF-8 on Windows, the names' bytes elsewhere.
CheckRun Check(const std::vector<fs::path>& arguments, bool ownConsole = false) {
    CheckerStart start{{}, ownConsole};
    for (const fs::path& argument : arguments) {
        const std::u8string text = argument.u8string();
        start.arguments.emplace_back(text.begin(), text.end());
    }
    RecordingConsole console;
    const int status = RunChecker(start, console);
    CheckRun run{status, console.output, {}, !console.waited, {}, {}};
    run.joined = Joined(run.output);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        run.lines.push_back(line);
    }
    std::istringstream paragraphs(run.joined);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        run.paragraphs.push_back(paragraph);
    }
    return run;
}

enum class Outcome { WillShake, NeverShakes, DoesNothing, CannotTell, NotInstalled };

// The outcome the verdict line names; nothing when the line is no verdict.
std::optional<Outcome> OutcomeOf(const std::string& line) {
    const std::pair<const char*, Outcome> outcomes[] = {
        {"Result: the camera will shake ", Outcome::WillShake},
        {"Result: the camera will never shake", Outcome::NeverShakes},
        {"Result: Velmorant will do nothing in this game", Outcome::DoesNothing},
        {"Result: cannot tell", Outcome::CannotTell},
        {"Result: Velmorant is not installed", Outcome::NotInstalled},
    };
    for (const auto& [start, outcome] : outcomes) {
        if (line.starts_with(start)) {
            return outcome;
        }
    }
    return std::nullopt;
}

void WriteGame(const fs::path& path, std::uint32_t build) {
    Pe32Writer game;
    if (const GameBuild* row = GameBuildRow(build)) {
        game.putWord(row->signature.address, row->signature.word);
    }
    game.write(path);
}

void WritePacked(const fs::path& path) {
    Pe32Writer game;
    game.sections = {{"UPX0", 0x00001000, 0x460000, 0, true},
                     {"UPX1", 0x00461000, 0x1000, 0x400, true}};
    game.write(path);
}

struct Library {
    std::uint16_t major = VelmorantVersionMajor, minor = VelmorantVersionMinor,
                  patch = VelmorantVersionPatch;
    std::string product = "Velmorant";
    std::uint16_t machine = 0x014C;
};

void WriteLibrary(const fs::path& path, const Library& library) {
    Pe32Writer dll;
    dll.library = true;
    dll.machine = library.machine;
    dll.wide = library.machine != 0x014C;
    dll.putVersion(library.major, library.minor, library.patch, library.product);
    dll.write(path);
}

std::string Utf16(const std::string& text, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

const std::string clean = "[MAIN]\r\nShakeIntensity = 0.05\r\nRequiredSpeed = 0.5\r\n";

// What a game folder holds.
struct Folder {
    std::vector<std::pair<std::string, std::uint32_t>> games{{"Game.exe", 1001}};
    std::optional<Library> plugin = Library{};
    std::string pluginName = "velmorant.dll";
    std::optional<std::string> settings = clean;  // velmorant.ini's bytes; none: no file
    std::vector<std::string> extra;               // names of other things, made by `make`
};

class CheckerTest : public ScratchFolderTest {
protected:
    // Lays out `contents` in a folder of its own (whose name has a space, as game folders
    // often do) and returns it.
    fs::path makeFolder(const std::string& name, const Folder& contents) {
        const fs::path game = folder / name / "The Game";
        fs::create_directories(game);
        for (const auto& [file, build] : contents.games) {
            if (build == ~0u) {
                WritePacked(game / file);
            } else {
                WriteGame(game / file, build);
            }
        }
        if (contents.plugin) {
            WriteLibrary(game / contents.pluginName, *contents.plugin);
        }
        if (contents.settings) {
            writeFile(game / "velmorant.ini", *contents.settings);
        }
        for (const std::string& extra : contents.extra) {
            if (extra == "velmorant.ini/") {
                fs::create_directory(game / "velmorant.ini");
            } else if (extra == "velmorant.ini.txt") {
                writeFile(game / extra, clean);
            } else if (extra == "velmorant-old.asi") {
                WriteLibrary(game / extra, {0, 1, 0});
            } else if (extra == "other.dll") {
                WriteLibrary(game / extra, {2, 0, 0, "Some other product"});
            } else {
                writeFile(game / extra, "this program itself");
            }
        }
        return game;
    }
};

// The verdict, its lines joined (as each problem is joined with what to do, and a section of
// the report with its indented lines): the last paragraph before the prompt to close.
const std::string& VerdictOf(const CheckRun& run) {
    const bool prompt = run.paragraphs.back() == "Press Enter to close.";
    return run.paragraphs[run.paragraphs.size() - (prompt ? 2 : 1)];
}

// Every line fits the console, the verdict is the last (before the prompt to close), each
// problem is followed by what to do, nothing above a verdict that the camera will shake says
// that it will not, and the exit status is 0 only for that verdict with no problem named.
void ExpectAPlayersReport(const CheckRun& run, bool ownConsole) {
    ASSERT_FALSE(run.lines.empty());
    for (const std::string& line : run.lines) {
        EXPECT_LE(DisplayWidth(line), ConsoleColumns) << line;
    }
    const std::vector<std::string>& paragraphs = run.paragraphs;
    std::size_t last = paragraphs.size() - 1;
    if (ownConsole) {
        EXPECT_EQ(paragraphs[last], "Press Enter to close.");
        EXPECT_FALSE(run.inputLeft) << "it did not wait for Enter";
        --last;
    } else {
        EXPECT_TRUE(run.inputLeft) << "it waited for Enter";
    }
    const std::optional<Outcome> outcome = OutcomeOf(paragraphs[last]);
    ASSERT_TRUE(outcome) << paragraphs[last];
    bool problems = false;
    for (std::size_t i = 0; i < last; ++i) {
        EXPECT_FALSE(OutcomeOf(paragraphs[i])) << "a second verdict: " << paragraphs[i];
        if (paragraphs[i].starts_with("Problem: ")) {
            problems = true;
            EXPECT_NE(paragraphs[i].find(". What to do: "), std::string::npos) << paragraphs[i];
        }
        if (*outcome == Outcome::WillShake) {
            for (const char* denial : {"never shake", "does nothing", "cannot load", "not found"}) {
                EXPECT_EQ(paragraphs[i].find(denial), std::string::npos) << paragraphs[i];
            }
        }
    }
    EXPECT_EQ(run.status, *outcome == Outcome::WillShake && !problems ? 0 : 1) << run.output;
}

TEST_F(CheckerTest, EachInstallationGetsTheOneOutcomeItsFindingsLeadTo) {
    const std::string utf16Clean = "[MAIN]\r\nShakeIntensity = 0.05\r\nRequiredSpeed = 0.5\r\n";
    struct Case {
        std::string name;
        Folder folder;
        Outcome outcome;
        std::vector<std::string> mentions;  // names the report must mention
        std::vector<std::string> absent;    // names it must not
    };
    const auto settings = [](const std::string& main) {
        Folder folder;
        folder.settings = "[MAIN]\nShakeIntensity = 0.05\nRequiredSpeed = 0.5\n" + main;
        return folder;
    };
    const auto with = [](auto change) {
        Folder folder;
        change(folder);
        return folder;
    };
    const Case cases[] = {
        {"everything right",
         {},
         Outcome::WillShake,
         {"Game.exe", "1001", "velmorant.dll", "0.5"},
         {}},
        {"build 1002",
         with([](Folder& f) {
             f.games = {{"Game.exe", 1002}};
         }),
         Outcome::WillShake,
         {"1002"},
         {}},
        {"no plug-in",
         with([](Folder& f) { f.plugin.reset(); }),
         Outcome::NotInstalled,
         {"velmorant.dll"},
         {}},
        {"older plug-in",
         with([](Folder& f) {
             f.plugin = Library{0, 1, 9};
         }),
         Outcome::WillShake,
         {"0.1.9", "older"},
         {}},
        {"newer plug-in",
         with([](Folder& f) {
             f.plugin = Library{0, 10, 0};
         }),
         Outcome::WillShake,
         {"0.10.0", "newer"},
         {}},
        // The game's loader finds it whatever the letter case of its name.
        {"velmorant.dll in other letters",
         with([](Folder& f) { f.pluginName = "Velmorant.DLL"; }),
         Outcome::WillShake,
         {"Plug-in: Velmorant.DLL, version"},
         {}},
        {"another library named velmorant.dll",
         with([](Folder& f) {
             f.plugin = Library{1, 0, 0, "Other"};
         }),
         Outcome::NotInstalled,
         {"velmorant.dll"},
         {}},
        {"a 64-bit velmorant.dll",
         with([](Folder& f) {
             f.plugin = Library{};
             f.plugin->machine = 0x8664;
         }),
         Outcome::NotInstalled,
         {"velmorant.dll"},
         {}},
        {"a second copy",
         with([](Folder& f) {
             f.extra = {"velmorant-old.asi", "other.dll"};
         }),
         Outcome::WillShake,
         {"velmorant-old.asi", "0.1.0"},
         {"other.dll"}},
        {"only a copy under another name",
         with([](Folder& f) {
             f.plugin.reset();
             f.extra = {"velmorant-old.asi"};
         }),
         Outcome::NotInstalled,
         {"velmorant-old.asi", "velmorant.dll"},
         {}},
        {"build it does not work in",
         with([](Folder& f) {
             f.games = {{"Game.exe", 3210}};
         }),
         Outcome::DoesNothing,
         {"3210"},
         {}},
        {"unknown build",
         with([](Folder& f) {
             f.games = {{"Game.exe", 0}};
         }),
         Outcome::DoesNothing,
         {"Game.exe"},
         {}},
        {"unknown build and no plug-in: the game comes first",
         with([](Folder& f) {
             f.games = {{"Game.exe", 0}};
             f.plugin.reset();
         }),
         Outcome::DoesNothing,
         {},
         {}},
        {"packed",
         with([](Folder& f) {
             f.games = {{"Game.exe", ~0u}};
         }),
         Outcome::CannotTell,
         {"packed"},
         {}},
        {"the game among other programs",
         with([](Folder& f) {
             f.games = {{"Launcher.exe", 0}, {"Game.exe", 1002}, {"Uninstall.exe", 0}};
             f.extra = {"velmorant-check.exe"};
         }),
         Outcome::WillShake,
         {"Game.exe", "1002", "3 programs"},
         {"Launcher.exe", "Uninstall.exe"}},
        // ".exe" is a name with no extension, not a program.
        {"a file named .exe",
         with([](Folder& f) {
             f.games = {{".exe", 3210}, {"Game.exe", 1001}};
         }),
         Outcome::WillShake,
         {"Game.exe", "1001"},
         {"programs here"}},
        {"the first known build is the game",
         with([](Folder& f) {
             f.games = {{"A.exe", 3210}, {"B.exe", 1001}};
         }),
         Outcome::DoesNothing,
         {"A.exe", "3210"},
         {"B.exe"}},
        {"no settings file",
         with([](Folder& f) { f.settings.reset(); }),
         Outcome::NeverShakes,
         {"velmorant.ini"},
         {}},
        {"settings saved as velmorant.ini.txt",
         with([](Folder& f) {
             f.settings.reset();
             f.extra = {"velmorant.ini.txt"};
         }),
         Outcome::NeverShakes,
         {"velmorant.ini.txt"},
         {}},
        {"settings file is a folder",
         with([](Folder& f) {
             f.settings.reset();
             f.extra = {"velmorant.ini/"};
         }),
         Outcome::NeverShakes,
         {"velmorant.ini", "folder"},
         {}},
        {"UTF-16 with byte-order mark",
         with([&](Folder& f) { f.settings = Utf16(utf16Clean, true); }),
         Outcome::NeverShakes,
         {"UTF-16"},
         {}},
        // The zero bytes drop out and every line reads as its letters: it works, but is named.
        {"UTF-16 without byte-order mark",
         with([&](Folder& f) { f.settings = Utf16(utf16Clean, false); }),
         Outcome::WillShake,
         {"UTF-16"},
         {}},
        {"UTF-16 whose first line is a comment",
         with([&](Folder& f) { f.settings = Utf16("; mine\r\n" + utf16Clean, true); }),
         Outcome::WillShake,
         {"UTF-16"},
         {}},
        {"no [MAIN] line",
         with([](Folder& f) { f.settings = "ShakeIntensity = 0.05\nRequiredSpeed = 0.5\n"; }),
         Outcome::NeverShakes,
         {"[MAIN]"},
         {}},
        {"settings in another section",
         with([](Folder& f) { f.settings = "[Settings]\nShakeIntensity=1\nRequiredSpeed=2\n"; }),
         Outcome::NeverShakes,
         {"[Settings]", "[MAIN]"},
         {}},
        {"misspelt intensity",
         with([](Folder& f) { f.settings = "[MAIN]\nShakeIntesity=0.05\nRequiredSpeed=0.5\n"; }),
         Outcome::NeverShakes,
         {"ShakeIntesity", "ShakeIntensity"},
         {}},
        {"misspelt speed, two edits and another case",
         with([](Folder& f) { f.settings = "[main]\nShakeIntensity=0.05\nrequiredsped=0.5\n"; }),
         Outcome::WillShake,
         {"requiredsped", "RequiredSpeed"},
         {}},
        {"intensity 0",
         settings("ShakeIntensity = 0\n"),
         Outcome::NeverShakes,
         {"ShakeIntensity", "off"},
         {}},
        {"intensity missing",
         with([](Folder& f) { f.settings = "[MAIN]\nRequiredSpeed=1\n"; }),
         Outcome::NeverShakes,
         {"ShakeIntensity"},
         {}},
        {"intensity NaN", settings("ShakeIntensity = nan\n"), Outcome::CannotTell, {"NaN"}, {}},
        {"speed NaN", settings("RequiredSpeed = NAN\n"), Outcome::NeverShakes, {"NaN"}, {}},
        {"speed infinite",
         settings("RequiredSpeed = 1e39\n"),
         Outcome::NeverShakes,
         {"RequiredSpeed"},
         {}},
        {"speed minus infinity",
         settings("RequiredSpeed = -inf\n"),
         Outcome::WillShake,
         {"standing still"},
         {}},
        {"decimal comma",
         settings("ShakeIntensity = 1,5x\n"),
         Outcome::WillShake,
         {"write 1.5.", "ShakeIntensity = 1,5x"},
         {}},
        {"intensity read as 0",
         settings("ShakeIntensity = 0,5\n"),
         Outcome::NeverShakes,
         {"write 0.5."},
         {}},
        {"negative intensity",
         settings("ShakeIntensity = -1\n"),
         Outcome::WillShake,
         {"a strength below 0", "set 2 times"},
         {}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = makeFolder("case" + std::to_string(++number), c.folder);
        const std::string exe = c.folder.games.size() == 1 ? c.folder.games[0].first : "";
        struct Start {
            std::string name;
            fs::path workingFolder;
            std::vector<fs::path> arguments;
            bool ownConsole;
        };
        std::vector<Start> starts = {
            {"run in the game's folder", game, {}, false},
            {"double-clicked in the game's folder", game, {}, true},
            {"given the game's folder", folder, {fs::relative(game, folder)}, false},
        };
        if (!exe.empty()) {
            starts.push_back({"the game's program dropped on it", folder, {game / exe}, true});
        }
        for (const Start& start : starts) {
            SCOPED_TRACE(start.name);
            fs::current_path(start.workingFolder);
            const CheckRun run = Check(start.arguments, start.ownConsole);
            fs::current_path(folder);
            ExpectAPlayersReport(run, start.ownConsole);
            EXPECT_EQ(OutcomeOf(VerdictOf(run)), c.outcome) << run.output;
            for (const std::string& name : c.mentions) {
                EXPECT_NE(run.joined.find(name), std::string::npos) << name << " in\n"
                                                                    << run.output;
            }
            for (const std::string& name : c.absent) {
                EXPECT_EQ(run.joined.find(name), std::string::npos) << name << " in\n"
                                                                    << run.output;
            }
        }
    }
}

// Each cause the report names, in its exact words, with the exit status: 0 only when the camera
// will shake and no problem is named.
TEST_F(CheckerTest, EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule) {
    struct Case {
        std::string name;
        Folder folder;
        std::string from;  // where the compared part of the report begins
        std::string tail;  // the report from there on, as it reads unwrapped
        int status;
    };
    const auto settings = [](const std::string& text) {
        Folder folder;
        folder.settings = text;
        return folder;
    };
    Folder noPlugin;
    noPlugin.plugin.reset();
    Folder older;
    older.plugin = Library{0, 1, 9};
    const Case cases[] = {
        {"no velmorant.dll", noPlugin, "Plug-in: ",
         "Plug-in: not found.\nProblem: velmorant.dll is not in the game's folder, so no "
         "plug-in loader can load it from here. What "
         "to do: Copy velmorant.dll from the zip next to the game's program.\nSettings: "
         "velmorant.ini, which the plug-in reads in the folder the game runs in (the "
         "game's folder, unless a shortcut starts it elsewhere). ShakeIntensity = 0.05 "
         "RequiredSpeed = 0.5 No shake at or below speed 0.5; at speed 1 the strength "
         "is 0.05.\nResult: Velmorant is not installed: velmorant.dll is missing.\n",
         1},
        {"lines ended by CR alone",
         settings("[MAIN]\rShakeIntensity = 0.05\rRequiredSpeed = 0.5\r"), "Settings: ",
         "Settings: velmorant.ini, which the plug-in reads in the folder the game runs "
         "in (the game's folder, unless a shortcut starts it elsewhere). ShakeIntensity "
         "= 0 (not set) RequiredSpeed = 0 (not set)\nProblem: velmorant.ini ends lines "
         "with a carriage return (CR) alone: the plug-in ends a line only at a line "
         "feed, so it reads the lines on either side as one. What to do: Save it with "
         "Windows line ends (CR LF), as Notepad++ does with Edit > EOL "
         "Conversion > Windows; or copy velmorant.ini from the zip over it, then set "
         "your values.\nResult: the camera will never shake: velmorant.ini ends lines "
         "with CR alone.\n",
         1},
        {"a percentage", settings("[MAIN]\nShakeIntensity = 5%\nRequiredSpeed = 0.5\n"),
         "Settings: ",
         "Settings: velmorant.ini, which the plug-in reads in the folder the game runs "
         "in (the game's folder, unless a shortcut starts it elsewhere). ShakeIntensity "
         "= 5 RequiredSpeed = 0.5 No shake at or below speed 0.5; at speed 1 the "
         "strength is 5.\nProblem: ShakeIntensity = 5% is read as 5: the plug-in ignores "
         "the %, and 5 is 100 times the sample file's 0.05. What to do: Write the "
         "number without %: 5% is ShakeIntensity = 0.05.\n" +
             GameNotRunningLine +
             "Result: the camera will shake "
             "at speeds above 0.5, once a plug-in loader loads velmorant.dll into the game.\n",
         1},
        {"an empty file", settings(""), "Settings: ",
         "Settings: velmorant.ini, which the plug-in reads in the folder the game runs "
         "in (the game's folder, unless a shortcut starts it elsewhere). ShakeIntensity "
         "= 0 (not set) RequiredSpeed = 0 (not set)\nProblem: velmorant.ini is empty, so "
         "both settings are 0. What to do: Copy velmorant.ini from the zip over it, "
         "then set your values.\nResult: the camera will never shake: velmorant.ini is "
         "empty.\n",
         1},
        {"':' for '='", settings("[MAIN]\nShakeIntensity: 0.05\nRequiredSpeed = 0.5\n"),
         "Settings: ",
         "Settings: velmorant.ini, which the plug-in reads in the folder the game runs "
         "in (the game's folder, unless a shortcut starts it elsewhere). ShakeIntensity "
         "= 0 (not set) RequiredSpeed = 0.5\nProblem: ShakeIntensity: 0.05 in [MAIN] has "
         "':' where the plug-in needs '=', so the plug-in uses 0 for ShakeIntensity. "
         "What to do: Write ShakeIntensity = 0.05.\nResult: the camera will never shake: "
         "ShakeIntensity has ':' for '='.\n",
         1},
        {"a decimal comma read as 0",
         settings("[MAIN]\nShakeIntensity = 0.05\nRequiredSpeed = 0,5\n"), "Settings: ",
         "Settings: velmorant.ini, which the plug-in reads in the folder the game runs "
         "in (the game's folder, unless a shortcut starts it elsewhere). ShakeIntensity "
         "= 0.05 RequiredSpeed = 0 No shake standing still; at speed 1 the strength is "
         "0.05.\nProblem: RequiredSpeed = 0,5 is read as 0: what follows the number is "
         "ignored. What to do: Numbers take a point, not a comma: write 0.5.\n" +
             GameNotRunningLine +
             "Result: "
             "the camera will shake whenever the vehicle moves, once a plug-in loader loads "
             "velmorant.dll into the game.\n",
         1},
        {"an older plug-in", older, "Plug-in: ",
         "Plug-in: velmorant.dll, version 0.1.9.\nProblem: It is older than this check, "
         "which tells what version 0.2.0 does. What to do: Copy velmorant.dll from this "
         "check's zip over it.\nSettings: velmorant.ini, which the plug-in reads in the "
         "folder the game runs in (the game's folder, unless a shortcut starts it "
         "elsewhere). ShakeIntensity = 0.05 RequiredSpeed = 0.5 No shake at or below "
         "speed 0.5; at speed 1 the strength is 0.05.\n" +
             GameNotRunningLine +
             "Result: the camera will shake at "
             "speeds above 0.5, once a plug-in loader loads velmorant.dll into the game.\n",
         1},
        {"all well",
         {},
         "Settings: ",
         "Settings: velmorant.ini, which the plug-in reads in the folder the game runs "
         "in (the game's folder, unless a shortcut starts it elsewhere). ShakeIntensity "
         "= 0.05 RequiredSpeed = 0.5 No shake at or below speed 0.5; at speed 1 the "
         "strength is 0.05.\n" +
             GameNotRunningLine +
             "Result: the camera will shake at speeds above 0.5, once a "
             "plug-in loader loads velmorant.dll into the game.\n",
         0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = makeFolder("cause" + std::to_string(++number), c.folder);
        fs::current_path(game);
        const CheckRun run = Check({});
        fs::current_path(folder);
        ExpectAPlayersReport(run, false);
        EXPECT_EQ(run.joined.substr(run.joined.find(c.from)), Joined(c.tail)) << run.output;
        EXPECT_EQ(run.status, c.status);
    }
}

// A velmorant.dll that cannot be read may well be Velmorant: the fault is access, and the
// report says so, with what to do, and never that it is another program.
TEST_F(CheckerTest, APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo) {
    const fs::path game = makeFolder("held", {});
    CheckRun run;
    {
        const UnreadableFile unreadable(game / "velmorant.dll");
        fs::current_path(game);
        run = Check({});
        fs::current_path(folder);
    }
    ExpectAPlayersReport(run, false);
    EXPECT_EQ(OutcomeOf(VerdictOf(run)), Outcome::CannotTell) << run.output;
    EXPECT_EQ(VerdictOf(run),
              "Result: cannot tell if Velmorant works: velmorant.dll cannot be read.");
    for (const char* said : {"velmorant.dll here cannot be read", "Close the program that holds it",
                             "yours to read"}) {
        EXPECT_NE(run.joined.find(said), std::string::npos) << said << " in\n" << run.output;
    }
    for (const char* denial : {"not Velmorant", "zip"}) {
        EXPECT_EQ(run.joined.find(denial), std::string::npos) << denial << " in\n" << run.output;
    }
    // Readable again, it is Velmorant.
    fs::current_path(game);
    EXPECT_EQ(Check({}).status, 0);
    fs::current_path(folder);
}

// The settings judged are those the plug-in reads, in the game's folder; a file named on the
// command line is compared with them, and never taken in their place.
TEST_F(CheckerTest, TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem) {
    fs::create_directory("game");
    WriteGame("game/game.exe", 1001);
    WriteLibrary("game/velmorant.dll", {});
    writeFile("game/velmorant.ini", "[MAIN]\nShakeIntensity=2\nRequiredSpeed=3\n");
    writeFile("velmorant.ini", "[MAIN]\nShakeIntensity=7\nRequiredSpeed=3\n");
    fs::create_directory("bare");
    WriteGame("bare/game.exe", 1001);
    WriteLibrary("bare/velmorant.dll", {});
    struct Case {
        std::string name;
        std::vector<fs::path> arguments;
        std::string tail;  // the report from its settings on, as it reads unwrapped
        int status;
    };
    const std::string named = (folder / "velmorant.ini").string();
    const std::string judged =
        "Settings: velmorant.ini, which the plug-in reads in the folder the game runs in (the "
        "game's folder, unless a shortcut starts it elsewhere).\n";
    const Case cases[] = {
        {"the game's program",
         {"game/game.exe"},
         judged +
             "  ShakeIntensity = 2\n  RequiredSpeed = 3\n  No shake at or below speed 3; at "
             "speed 6 the strength is 12.\n" +
             GameNotRunningLine +
             "Result: the camera will shake at speeds above 3, once "
             "a plug-in loader loads velmorant.dll into the game.\n",
         0},
        {"the game's own settings named",
         {"game/game.exe", "game/velmorant.ini"},
         judged +
             "  ShakeIntensity = 2\n  RequiredSpeed = 3\n  No shake at or below speed 3; at "
             "speed 6 the strength is 12.\n" +
             GameNotRunningLine +
             "Result: the camera will shake at speeds above 3, once "
             "a plug-in loader loads velmorant.dll into the game.\n",
         0},
        {"other settings named",
         {"game/game.exe", "velmorant.ini"},
         judged +
             "  ShakeIntensity = 2\n  RequiredSpeed = 3\n  No shake at or below speed 3; at "
             "speed 6 the strength is 12.\nNamed settings: " +
             named +
             ", which the plug-in does not read.\nProblem: It differs from the game's "
             "velmorant.ini, which the plug-in reads: ShakeIntensity = 7 (the game's: 2).\n  "
             "What to do: If the named file holds the settings you want, copy it over the "
             "game's velmorant.ini.\n" +
             GameNotRunningLine +
             "Result: the camera will shake at speeds above 3, once a "
             "plug-in loader loads velmorant.dll into the game.\n",
         1},
        {"settings named while the game's folder has none",
         {"bare/game.exe", "velmorant.ini"},
         judged +
             "Problem: velmorant.ini is not there, so both settings are 0 and the camera never "
             "shakes.\n  What to do: Copy velmorant.ini from the zip next to the game's "
             "program.\nNamed settings: " +
             named +
             ", which the plug-in does not read.\nProblem: The game's folder has no "
             "velmorant.ini the plug-in can read: these settings go unused.\n  What "
             "to do: Copy the named file into the game's folder as velmorant.ini.\nResult: the "
             "camera will never shake: velmorant.ini is missing.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = Check(c.arguments);
        ExpectAPlayersReport(run, false);
        EXPECT_EQ(run.joined.substr(run.joined.find("Settings: ")), Joined(c.tail)) << run.output;
        EXPECT_EQ(run.status, c.status);
    }
    EXPECT_EQ(fs::current_path(), folder) << "the check left the working folder changed";
}

TEST_F(CheckerTest, FoldersAndProgramsOfAnyNameAreCheckedAndNamed) {
    for (const auto& [folderName, programName] : ForeignNames) {
        const std::string shown(reinterpret_cast<const char*>(programName));
        SCOPED_TRACE(shown);
        const fs::path game = folder / fs::path(folderName);
        fs::create_directory(game);
        WriteGame(game / fs::path(programName), 1001);
        WriteLibrary(game / "velmorant.dll", {});
        writeFile(game / "velmorant.ini", clean);
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(dropped ? "dropped on it" : "run in the folder");
            fs::current_path(dropped ? folder : game);
            const CheckRun run = Check(dropped ? std::vector<fs::path>{game / fs::path(programName)}
                                               : std::vector<fs::path>{},
                                       dropped);
            fs::current_path(folder);
            ExpectAPlayersReport(run, dropped);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.joined.find(reinterpret_cast<const char*>(folderName)), std::string::npos)
                << run.output;
            EXPECT_NE(run.joined.find("Game: " + shown + ", build 1001"), std::string::npos)
                << run.output;
        }
    }
}

TEST_F(CheckerTest, NothingToCheckIsSaidWithWhatToDoAndStatus2) {
    fs::create_directory("empty folder");
    struct Case {
        std::string name;
        std::vector<fs::path> arguments;
        std::string mentions;
    };
    const Case cases[] = {
        {"no program here", {}, "no program"},
        {"a folder without a program", {folder / "empty folder"}, "no program"},
        {"a path that does not exist", {folder / "missing.exe"}, "does not exist"},
        {"too many arguments", {"a.exe", "b.ini", "c"}, "too many arguments"},
        {"unknown option", {"--verbose"}, "unknown option --verbose"},
    };
    fs::create_directory("here");
    fs::current_path("here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = Check(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.joined.find(c.mentions), std::string::npos) << run.output;
        for (const std::string& line : run.lines) {
            EXPECT_LE(DisplayWidth(line), ConsoleColumns) << line;
            EXPECT_FALSE(OutcomeOf(line)) << line;
        }
    }
    fs::current_path(folder);
    const CheckRun help = Check({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: velmorant-check"), std::string::npos);
}

TEST_F(CheckerTest, AProgramThatIsNoGameIsNamedWithWhatToDo) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> cut = Pe32Writer().bytes();
    cut.resize(0x300);
    Pe32Writer library;
    library.library = true;
    const Case cases[] = {
        {"text", {'h', 'i', '\n'}},
        {"cut short", cut},
        {"a library", library.bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer::write("odd.exe", c.bytes);
        const CheckRun run = Check({"odd.exe"});
        ExpectAPlayersReport(run, false);
        EXPECT_EQ(OutcomeOf(VerdictOf(run)), Outcome::DoesNothing) << run.output;
        EXPECT_NE(run.output.find("Problem: odd.exe"), std::string::npos) << run.output;
        for (const char* jargon : {"MZ", "PE", "header", "section", "truncated", "inert"}) {
            EXPECT_EQ(run.output.find(jargon), std::string::npos) << jargon << " in\n"
                                                                  << run.output;
        }
    }
}

}  // namespace
}  // namespace checker
