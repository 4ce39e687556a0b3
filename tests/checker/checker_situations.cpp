/*
 * Scenarios for the Velmorant check, each run through a CheckerTwin against game folders written
 * to disk; the report that comes back is judged by the rules every player's report must keep.
 * MakeFolder turns a Folder description into files: game programs written with Pe32Writer, the
 * plug-in and other libraries, velmorant.ini and extra files. ReadRun turns a status and output
 * into a CheckRun, with the output split into lines and into paragraphs, where a paragraph is a
 * line joined with its indented continuation lines. ExpectAPlayersReport checks the shared rules,
 * and each scenario then compares the verdict, the names the report holds, or the report's exact
 * words. Several scenarios name files by paths relative to the working folder and so expect it to
 * be `folder` on entry; every move elsewhere is undone after the run.
 */
#include "checker/checker_situations.h"

#include <gtest/gtest.h>

#include <fstream>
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
#include "velmorant_version.h"

namespace fs = std::filesystem;

namespace checker::situations {

namespace {

// `output` with every line break that continues a line (one followed by an indent) made a
// space, so that a name broken across two lines is found whole.
std::string Joined(const std::string& output) {
    // Example: "a\n   b\nc" becomes "a b\nc"; a line break before an unindented line stays.
    std::string joined;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\n' && at + 1 < output.size() && output[at + 1] == ' ') {
            joined += ' ';
            // Skips the whole indent: `at` is left on the last space, so the loop's ++at lands on
            // the next letter. If only spaces follow, find_first_not_of gives npos, npos - 1 plus
            // one is npos again, and the loop ends.
            at = output.find_first_not_of(' ', at + 1) - 1;
        } else {
            joined += output[at];
        }
    }
    return joined;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    // Binary mode, so CR, LF and zero bytes reach the file exactly; cases rely on lines ended by
    // CR alone and on UTF-16's zero bytes.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The five verdicts a report can end with, told apart by the first words of its last paragraph.
enum class Outcome { WillShake, NeverShakes, DoesNothing, CannotTell, NotInstalled };

// The outcome the verdict line names; nothing when the line is no verdict.
std::optional<Outcome> OutcomeOf(const std::string& line) {
    // Tried in order; the first prefix that starts the line wins. "will shake " ends in a space,
    // so words must follow it, as in "will shake at speeds above 0.5".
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

// The code of a test's programs: a page, or as much as a real game's or plug-in's holds, which
// puts their sizes and the offsets of what follows past what 16 bits count.
constexpr std::uint32_t SmallCode = 0x200;
constexpr std::uint32_t GameCode = 0x23000;
constexpr std::uint32_t PlugInCode = 0x1A000;

void WriteGame(const fs::path& path, std::uint32_t build, std::uint32_t code = SmallCode) {
    Pe32Writer game;
    // The section must hold the code in memory as well as in the file: its virtual size is raised
    // to the code's size but never lowered.
    game.sections[0].virtualSize = std::max(game.sections[0].virtualSize, code);
    game.sections[0].rawSize = code;
    // A build with no row in the build table, such as 0, gets no signature word, so the check
    // cannot place its program.
    if (const GameBuild* row = GameBuildRow(build)) {
        game.putWord(row->signature.address, row->signature.word);
    }
    game.write(path);
}

void WritePacked(const fs::path& path) {
    // Sections named the way the UPX packer names them, and no signature word: the layout of a
    // packed program, which the "packed" case expects the check to report as one it cannot tell.
    Pe32Writer game;
    game.sections = {{"UPX0", 0x00001000, 0x460000, 0, true},
                     {"UPX1", 0x00461000, 0x1000, 0x400, true}};
    game.write(path);
}

// By default a Velmorant library with this check's own version and product and machine 0x014C.
// Cases set the fields by position: {0, 1, 9} is version 0.1.9, and {2, 0, 0, "Some other
// product"} is another product's library.
struct Library {
    std::uint16_t major = VelmorantVersionMajor, minor = VelmorantVersionMinor,
                  patch = VelmorantVersionPatch;
    std::string product = "Velmorant";
    std::uint16_t machine = 0x014C;
};

void WriteLibrary(const fs::path& path, const Library& library, std::uint32_t code = SmallCode) {
    Pe32Writer dll;
    dll.sections[0].virtualSize = std::max(dll.sections[0].virtualSize, code);
    dll.sections[0].rawSize = code;
    dll.library = true;
    dll.machine = library.machine;
    // Any machine other than 0x014C, such as 0x8664 in the 64-bit case, is written with `wide`
    // set.
    dll.wide = library.machine != 0x014C;
    dll.putVersion(library.major, library.minor, library.patch, library.product);
    dll.write(path);
}

// Writes each byte followed by a zero byte, which is UTF-16 little-endian only for ASCII text.
// With `mark`, the bytes FF FE come first, so "A" gives FF FE 41 00.
std::string Utf16(const std::string& text, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

// What a report ends with when the camera will shake and the game is not running.
const std::string GameNotRunningLine =
    "Running game: none. To see that the game loads Velmorant, start it through its plug-in "
    "loader and check again while it runs.\n";

// The sample settings, with CR LF line ends: intensity 0.05, and no shake at or below speed 0.5.
const std::string clean = "[MAIN]\r\nShakeIntensity = 0.05\r\nRequiredSpeed = 0.5\r\n";

// What a game folder holds.
struct Folder {
    // Each program's file name and build; a build of ~0u writes a packed program instead.
    std::vector<std::pair<std::string, std::uint32_t>> games{{"Game.exe", 1001}};
    // Empty: no velmorant.dll is written at all.
    std::optional<Library> plugin = Library{};
    std::string pluginName = "velmorant.dll";
    std::optional<std::string> settings = clean;  // velmorant.ini's bytes; none: no file
    std::vector<std::string> extra;               // names of other things, made by `make`
    bool realSizes = false;  // the game's program and the plug-in as large as the real ones
    // Further libraries by their path in the folder ("scripts/x.asi"), in folders of their own.
    std::vector<std::pair<std::string, Library>> libraries;
};

// Lays out `contents` in a folder of its own under `scratch` (whose name has a space, as game
// folders often do) and returns it.
fs::path MakeFolder(const fs::path& scratch, const std::string& name, const Folder& contents) {
    // `name` keeps each case's folder apart, as in case1/The Game.
    const fs::path game = scratch / name / "The Game";
    fs::create_directories(game);
    for (const auto& [file, build] : contents.games) {
        // ~0u marks a packed program; any other value is written as that build, at the real size
        // when realSizes is set.
        if (build == ~0u) {
            WritePacked(game / file);
        } else {
            WriteGame(game / file, build, contents.realSizes ? GameCode : SmallCode);
        }
    }
    // Written under pluginName, so that a name in other letter case can be tried.
    if (contents.plugin) {
        WriteLibrary(game / contents.pluginName, *contents.plugin,
                     contents.realSizes ? PlugInCode : SmallCode);
    }
    if (contents.settings) {
        WriteFile(game / "velmorant.ini", *contents.settings);
    }
    // Parent folders are made first, so "scripts/x.asi" lands in scripts. These libraries always
    // have the small code size.
    for (const auto& [path, library] : contents.libraries) {
        fs::create_directories((game / path).parent_path());
        WriteLibrary(game / path, library);
    }
    // Some names carry a meaning of their own: a folder named velmorant.ini, settings saved under
    // the wrong name, an old copy of Velmorant, or another product's library. Any other name
    // becomes a small text file.
    for (const std::string& extra : contents.extra) {
        if (extra == "velmorant.ini/") {
            fs::create_directory(game / "velmorant.ini");
        } else if (extra == "velmorant.ini.txt") {
            WriteFile(game / extra, clean);
        } else if (extra == "velmorant-old.asi") {
            // A copy of Velmorant at version 0.1.0, the version the cases expect to see named for
            // it.
            WriteLibrary(game / extra, {0, 1, 0});
        } else if (extra == "other.dll") {
            WriteLibrary(game / extra, {2, 0, 0, "Some other product"});
        } else {
            WriteFile(game / extra, "this program itself");
        }
    }
    return game;
}

// The verdict, its lines joined (as each problem is joined with what to do, and a section of
// the report with its indented lines): the last paragraph before the prompt to close.
const std::string& VerdictOf(const CheckRun& run) {
    // Expects at least one paragraph; when the prompt is last, the verdict is the paragraph before
    // it.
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
    // With a console of its own, the check must end with the prompt and take the input waiting for
    // it. Started from a prompt, it must leave that input unread.
    std::size_t last = paragraphs.size() - 1;
    if (ownConsole) {
        EXPECT_EQ(paragraphs[last], "Press Enter to close.");
        EXPECT_FALSE(run.inputLeft) << "it did not wait for Enter";
        --last;
    } else {
        EXPECT_TRUE(run.inputLeft) << "it waited for Enter";
    }
    // The verdict must be the last paragraph before any prompt.
    const std::optional<Outcome> outcome = OutcomeOf(paragraphs[last]);
    ASSERT_TRUE(outcome) << paragraphs[last];
    bool problems = false;
    // No earlier paragraph may be a verdict. Each "Problem: " paragraph must hold ". What to do:
    // ", and an indented line holding that advice is joined into the paragraph by Joined.
    for (std::size_t i = 0; i < last; ++i) {
        EXPECT_FALSE(OutcomeOf(paragraphs[i])) << "a second verdict: " << paragraphs[i];
        if (paragraphs[i].starts_with("Problem: ")) {
            problems = true;
            EXPECT_NE(paragraphs[i].find(". What to do: "), std::string::npos) << paragraphs[i];
        }
        // A verdict that the camera will shake may not sit under words that deny it.
        if (*outcome == Outcome::WillShake) {
            for (const char* denial : {"never shake", "does nothing", "cannot load", "not found"}) {
                EXPECT_EQ(paragraphs[i].find(denial), std::string::npos) << paragraphs[i];
            }
        }
    }
    // Status 0 only for a shaking verdict with no problem named; every other report must give 1.
    EXPECT_EQ(run.status, *outcome == Outcome::WillShake && !problems ? 0 : 1) << run.output;
}

// The part of the report from `from` up to `to`, as it reads unwrapped.
std::string PartOf(const CheckRun& run, const std::string& from, const std::string& to) {
    // Empty when `from` is not found. When `to` is not found, find gives npos and substr takes the
    // rest of the report.
    const std::size_t start = run.joined.find(from);
    return start == std::string::npos ? "" : run.joined.substr(start, run.joined.find(to) - start);
}

}  // namespace

// lines are taken from the output as written, for the width check; paragraphs are taken from the
// joined text, so each one is a line with its continuation lines.
CheckRun ReadRun(int status, std::string output, bool inputLeft) {
    CheckRun run{status, std::move(output), {}, inputLeft, {}, {}};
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

void EachInstallationGetsTheOneOutcomeItsFindingsLeadTo(const CheckerTwin& twin,
                                                        const fs::path& folder) {
    // The same bytes as `clean`; the UTF-16 cases widen them with Utf16.
    const std::string utf16Clean = "[MAIN]\r\nShakeIntensity = 0.05\r\nRequiredSpeed = 0.5\r\n";
    struct Case {
        std::string name;
        Folder folder;
        Outcome outcome;
        std::vector<std::string> mentions;  // names the report must mention
        std::vector<std::string> absent;    // names it must not
    };
    // The sample settings with LF line ends, with `main`'s lines after them, so a key in `main`
    // comes after the sample's own value for that key.
    const auto settings = [](const std::string& main) {
        Folder folder;
        folder.settings = "[MAIN]\nShakeIntensity = 0.05\nRequiredSpeed = 0.5\n" + main;
        return folder;
    };
    // A default Folder with one change made to it.
    const auto with = [](auto change) {
        Folder folder;
        change(folder);
        return folder;
    };
    // Each case gives a folder, the verdict it must reach, and names the joined report must and
    // must not hold, whichever way the check is started.
    const Case cases[] = {
        {"everything right",
         {},
         Outcome::WillShake,
         {"Game.exe", "1001", "velmorant.dll", "0.5"},
         {}},
        {"the game and the plug-in of their real sizes",
         with([](Folder& f) { f.realSizes = true; }),
         Outcome::WillShake,
         {"Game: Game.exe, build 1001", "velmorant.dll, version", "the same as this check"},
         {}},
        {"build 1002",
         with([](Folder& f) {
             // Build 1002 replaces the default 1001; the check must name it.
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
             // Version 0.1.9 is older than this check's version.
             f.plugin = Library{0, 1, 9};
         }),
         Outcome::WillShake,
         {"0.1.9", "older"},
         {}},
        {"newer plug-in",
         with([](Folder& f) {
             // 0.10.0 must read as newer than this check's 0.2.0, which holds only if versions are
             // compared by number: as text, "0.10.0" sorts before "0.2.0".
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
             // Version 1.0.0 of another product is no Velmorant, so nothing counts as installed.
             f.plugin = Library{1, 0, 0, "Other"};
         }),
         Outcome::NotInstalled,
         {"velmorant.dll"},
         {}},
        {"a 64-bit velmorant.dll",
         with([](Folder& f) {
             f.plugin = Library{};
             // A Velmorant library built for 0x8664 counts as not installed.
             f.plugin->machine = 0x8664;
         }),
         Outcome::NotInstalled,
         {"velmorant.dll"},
         {}},
        {"a second copy",
         with([](Folder& f) {
             // velmorant-old.asi must be named as a second copy, with its version. other.dll,
             // another product's library, must not be named.
             f.extra = {"velmorant-old.asi", "other.dll"};
         }),
         Outcome::WillShake,
         {"velmorant-old.asi", "0.1.0"},
         {"other.dll"}},
        {"only a copy under another name",
         with([](Folder& f) {
             // The only copy of Velmorant is under another name: it is named, but Velmorant still
             // counts as not installed.
             f.plugin.reset();
             f.extra = {"velmorant-old.asi"};
         }),
         Outcome::NotInstalled,
         {"velmorant-old.asi", "velmorant.dll"},
         {}},
        {"build it does not work in",
         with([](Folder& f) {
             // Build 3210 is one the check names, but Velmorant does nothing in it.
             f.games = {{"Game.exe", 3210}};
         }),
         Outcome::DoesNothing,
         {"3210"},
         {}},
        {"unknown build",
         with([](Folder& f) {
             // Build 0 has no row, so no signature is written and the build is unknown.
             f.games = {{"Game.exe", 0}};
         }),
         Outcome::DoesNothing,
         {"Game.exe"},
         {}},
        {"unknown build and no plug-in: the game comes first",
         with([](Folder& f) {
             // The game's problem decides the verdict ahead of the missing plug-in.
             f.games = {{"Game.exe", 0}};
             f.plugin.reset();
         }),
         Outcome::DoesNothing,
         {},
         {}},
        {"packed",
         with([](Folder& f) {
             // ~0u: a packed program.
             f.games = {{"Game.exe", ~0u}};
         }),
         Outcome::CannotTell,
         {"packed"},
         {}},
        {"the game among other programs",
         with([](Folder& f) {
             // Game.exe is the one known build among three programs, and the others must not be
             // named. The expected "3 programs" leaves out velmorant-check.exe, which is a text
             // file here.
             f.games = {{"Launcher.exe", 0}, {"Game.exe", 1002}, {"Uninstall.exe", 0}};
             f.extra = {"velmorant-check.exe"};
         }),
         Outcome::WillShake,
         {"Game.exe", "1002", "3 programs"},
         {"Launcher.exe", "Uninstall.exe"}},
        // ".exe" is a name with no extension, not a program.
        {"a file named .exe",
         with([](Folder& f) {
             // By name ".exe" sorts first and holds build 3210. Counted as a program, it would be
             // taken as the game, as A.exe is in a later case.
             f.games = {{".exe", 3210}, {"Game.exe", 1001}};
         }),
         Outcome::WillShake,
         {"Game.exe", "1001"},
         {"programs here"}},
        {"the first known build is the game",
         with([](Folder& f) {
             // The first known build by name is the game, even a build Velmorant does nothing in;
             // B.exe is not named.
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
             // Only velmorant.ini.txt holds the settings; the report must name it, and the camera
             // never shakes.
             f.settings.reset();
             f.extra = {"velmorant.ini.txt"};
         }),
         Outcome::NeverShakes,
         {"velmorant.ini.txt"},
         {}},
        {"settings file is a folder",
         with([](Folder& f) {
             // A folder named velmorant.ini takes the file's place.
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
    // Numbers each case's folder: case1, case2 and on.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = MakeFolder(folder, "case" + std::to_string(++number), c.folder);
        // Only a folder with exactly one program is also tried with that program dropped on the
        // check.
        const std::string exe = c.folder.games.size() == 1 ? c.folder.games[0].first : "";
        struct Start {
            std::string name;
            fs::path workingFolder;
            std::vector<fs::path> arguments;
            bool ownConsole;
        };
        // The ways a player starts the check: from a prompt in the game's folder; by double-click
        // there, which gives it a console of its own that waits for Enter; with the game's folder
        // named relative to the working folder; and by dropping the program on it.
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
            // The working folder returns to `folder` straight after the run, before an ASSERT in
            // ExpectAPlayersReport can end the test.
            fs::current_path(start.workingFolder);
            const CheckRun run = twin.check(start.arguments, start.ownConsole);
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
void EachCauseIsNamedInWordsThatFixItAndTheStatusFollowsTheRule(const CheckerTwin& twin,
                                                                const fs::path& folder) {
    // Each case gives a folder, where the compared text begins, the exact text from there to the
    // end, and the status that must come with it.
    struct Case {
        std::string name;
        Folder folder;
        std::string from;  // where the compared part of the report begins
        std::string tail;  // the report from there on, as it reads unwrapped
        int status;
    };
    // The whole file is `text`, line ends included, with no sample lines added.
    const auto settings = [](const std::string& text) {
        Folder folder;
        folder.settings = text;
        return folder;
    };
    // A default folder without velmorant.dll, and another whose plug-in is the older 0.1.9.
    Folder noPlugin;
    noPlugin.plugin.reset();
    Folder older;
    older.plugin = Library{0, 1, 9};
    // The tails give the report's rules in exact words. The strength is intensity times speed,
    // told at twice the threshold, or at speed 1 when the threshold is 0: threshold 0.5 gives
    // speed 1 and 0.05 × 1 = 0.05. A setting the plug-in cannot read is shown as 0 (not set).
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
    // Numbers each case's folder: cause1, cause2 and on.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path game = MakeFolder(folder, "cause" + std::to_string(++number), c.folder);
        // Run from the game's folder with no argument, as from a prompt.
        fs::current_path(game);
        const CheckRun run = twin.check({});
        fs::current_path(folder);
        ExpectAPlayersReport(run, false);
        // Compares from the first `from` to the end. The tail passes through Joined too, which
        // keeps its line ends because none is followed by an indent, so both sides read unwrapped.
        EXPECT_EQ(run.joined.substr(run.joined.find(c.from)), Joined(c.tail)) << run.output;
        EXPECT_EQ(run.status, c.status);
    }
}

// A velmorant.dll that cannot be read may well be Velmorant: the fault is access, and the
// report says so, with what to do, and never that it is another program.
void APlugInThatCannotBeReadIsSaidToBeUnreadableWithWhatToDo(const CheckerTwin& twin,
                                                             const fs::path& folder) {
    // A default folder: build 1001, the plug-in, and the sample settings.
    const fs::path game = MakeFolder(folder, "held", {});
    // Declared outside the block so the report outlives the unreadable file.
    CheckRun run;
    {
        // velmorant.dll cannot be read while `unreadable` lives, and the check runs inside that
        // time.
        const UnreadableFile unreadable(game / "velmorant.dll");
        fs::current_path(game);
        run = twin.check({});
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
    // No word that it is another program, and no advice to copy it from the zip.
    for (const char* denial : {"not Velmorant", "zip"}) {
        EXPECT_EQ(run.joined.find(denial), std::string::npos) << denial << " in\n" << run.output;
    }
    // Readable again, it is Velmorant.
    fs::current_path(game);
    // The same folder, readable again, now passes with status 0.
    EXPECT_EQ(twin.check({}).status, 0);
    fs::current_path(folder);
}

// The settings judged are those the plug-in reads, in the game's folder; a file named on the
// command line is compared with them, and never taken in their place.
void TheGamesSettingsAreJudgedAndANamedFileIsComparedWithThem(const CheckerTwin& twin,
                                                              const fs::path& folder) {
    // Relative paths, so the working folder must be `folder`. game/ holds settings of 2 and 3,
    // `folder` itself holds a velmorant.ini with intensity 7, and bare/ has no settings at all.
    fs::create_directory("game");
    WriteGame("game/game.exe", 1001);
    WriteLibrary("game/velmorant.dll", {});
    WriteFile("game/velmorant.ini", "[MAIN]\nShakeIntensity=2\nRequiredSpeed=3\n");
    WriteFile("velmorant.ini", "[MAIN]\nShakeIntensity=7\nRequiredSpeed=3\n");
    fs::create_directory("bare");
    WriteGame("bare/game.exe", 1001);
    WriteLibrary("bare/velmorant.dll", {});
    struct Case {
        std::string name;
        std::vector<fs::path> arguments;
        std::string tail;  // the report from its settings on, as it reads unwrapped
        int status;
    };
    // The named file's path as the check shows it.
    const std::string named = twin.shown(folder / "velmorant.ini");
    const std::string judged =
        "Settings: velmorant.ini, which the plug-in reads in the folder the game runs in (the "
        "game's folder, unless a shortcut starts it elsewhere).\n";
    // Worked example: RequiredSpeed 3 gives "at speed 6", twice the threshold, where the strength
    // is 2 × 6 = 12. Naming the game's own file raises no problem, so status 0. A named file that
    // differs is a problem, so status 1.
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
    // Each run uses `folder` as the working folder, where the relative arguments lead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = twin.check(c.arguments);
        ExpectAPlayersReport(run, false);
        EXPECT_EQ(run.joined.substr(run.joined.find("Settings: ")), Joined(c.tail)) << run.output;
        EXPECT_EQ(run.status, c.status);
    }
    // No run here moves the working folder, so any change must have come from the check.
    EXPECT_EQ(fs::current_path(), folder) << "the check left the working folder changed";
}

void FoldersAndProgramsOfAnyNameAreCheckedAndNamed(const CheckerTwin& twin,
                                                   const fs::path& folder) {
    // Each pair of folder and program names from ForeignNames, both held as UTF-8 bytes.
    for (const auto& [folderName, programName] : ForeignNames) {
        const std::string shown(reinterpret_cast<const char*>(programName));
        SCOPED_TRACE(shown);
        const fs::path game = folder / fs::path(folderName);
        fs::create_directory(game);
        WriteGame(game / fs::path(programName), 1001);
        WriteLibrary(game / "velmorant.dll", {});
        WriteFile(game / "velmorant.ini", clean);
        // Run from a prompt in the folder, or dropped on with a console of its own and the
        // program's path built on `folder`.
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(dropped ? "dropped on it" : "run in the folder");
            fs::current_path(dropped ? folder : game);
            const CheckRun run =
                twin.check(dropped ? std::vector<fs::path>{game / fs::path(programName)}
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

// Runs where there is nothing to check must give status 2, a message with what went wrong, and no
// verdict.
void NothingToCheckIsSaidWithWhatToDoAndStatus2(const CheckerTwin& twin, const fs::path& folder) {
    // Made in the working folder, which must be `folder` on entry.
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
    // An empty folder to run in, so that a run with no argument finds no program.
    fs::create_directory("here");
    fs::current_path("here");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = twin.check(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.joined.find(c.mentions), std::string::npos) << run.output;
        for (const std::string& line : run.lines) {
            EXPECT_LE(DisplayWidth(line), ConsoleColumns) << line;
            // Usage errors print no verdict line at all.
            EXPECT_FALSE(OutcomeOf(line)) << line;
        }
    }
    fs::current_path(folder);
    // --help is no error: it gives status 0 and the usage line.
    const CheckRun help = twin.check({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: velmorant-check"), std::string::npos);
}

void AProgramThatIsNoGameIsNamedWithWhatToDo(const CheckerTwin& twin, const fs::path& folder) {
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    // A default program image cut to its first 0x300 bytes.
    std::vector<std::uint8_t> cut = Pe32Writer().bytes();
    cut.resize(0x300);
    // A library image, which the case writes under the name odd.exe.
    Pe32Writer library;
    library.library = true;
    const Case cases[] = {
        {"text", {'h', 'i', '\n'}},
        {"cut short", cut},
        {"a library", library.bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its bytes over odd.exe in `folder`, which the run names by a relative
        // path.
        Pe32Writer::write(folder / "odd.exe", c.bytes);
        const CheckRun run = twin.check({"odd.exe"});
        ExpectAPlayersReport(run, false);
        EXPECT_EQ(OutcomeOf(VerdictOf(run)), Outcome::DoesNothing) << run.output;
        EXPECT_NE(run.output.find("Problem: odd.exe"), std::string::npos) << run.output;
        // The report must name the fault in a player's words, using none of these file-format
        // terms.
        for (const char* jargon : {"MZ", "PE", "header", "section", "truncated", "inert"}) {
            EXPECT_EQ(run.output.find(jargon), std::string::npos) << jargon << " in\n"
                                                                  << run.output;
        }
    }
}

// A program the plug-in does not work in, beside a copy of the game's program that is a build
// it works in (kept by the player before a patch or a mod changed the program): the copy is
// named, with how to put it back in the program's place. The copies are found by their names
// alone, and only a few are read.
void ACopyOfABuildItWorksInBesideTheGameIsNamedWithHowToPutItBack(const CheckerTwin& twin,
                                                                  const fs::path& folder) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::uint32_t>> files;  // ~0u: packed
        std::string dropped;  // the program dropped on the checker; empty: run in the folder
        std::string game;     // the report's part about the game, as it reads unwrapped
        Outcome outcome;
    };
    // Example: ("game.exe", "game.exe.bak", "1001") gives "game.exe.bak here is build 1001,
    // …rename game.exe to game.exe.changed (which keeps it), then rename game.exe.bak to
    // game.exe.".
    const auto putBack = [](const std::string& game, const std::string& copy,
                            const std::string& build) {
        return copy + " here is build " + build +
               ", which Velmorant works with. What to do: To play with Velmorant, put " + copy +
               " in its place: rename " + game + " to " + game +
               ".changed (which keeps it), then rename " + copy + " to " + game + ".\n";
    };
    // The game part for a game.exe with no known build, up to the advice that follows it.
    const std::string unknown =
        "Game: game.exe.\nProblem: game.exe is not a build of the game that Velmorant knows, so "
        "Velmorant does nothing in it. ";
    // game.exe.1 to game.exe.8 have no known build, and game.exe.9 is build 1001. The expected
    // advice names no copy, so the ninth copy by name goes unread.
    std::vector<std::pair<std::string, std::uint32_t>> manyCopies = {{"game.exe", 0}};
    for (char n = '1'; n <= '8'; ++n) {
        manyCopies.push_back({std::string("game.exe.") + n, 0});
    }
    manyCopies.push_back({"game.exe.9", 1001});
    // Copies that come before, by name, the known build that led to the game's program.
    std::vector<std::pair<std::string, std::uint32_t>> copiesFirst = {{"game.exe", 0},
                                                                      {"game - Copy.exe", 1001}};
    for (char n = '1'; n <= '8'; ++n) {
        copiesFirst.push_back({std::string("game (") + n + ").exe", 0});
    }
    const Case cases[] = {
        {"a backup of the file",
         {{"game.exe", 0}, {"game.exe.bak", 1001}},
         "",
         unknown + putBack("game.exe", "game.exe.bak", "1001"),
         Outcome::DoesNothing},
        // The copy is the first known build by name, but the game's shortcuts start game.exe.
        {"a copy made by Explorer",
         {{"game.exe", 0}, {"game - Copy.exe", 1001}},
         "",
         unknown + putBack("game.exe", "game - Copy.exe", "1001"),
         Outcome::DoesNothing},
        {"a backup without the program's extension beside a build it does not work in",
         {{"Game.exe", 3210}, {"Game.bak", 1002}},
         "",
         "Game: Game.exe, build 3210.\nProblem: Velmorant works only in builds 1001 and 1002 of "
         "the game, and does nothing in this one. " +
             putBack("Game.exe", "Game.bak", "1002"),
         Outcome::DoesNothing},
        {"a second copy of a packed program among others",
         {{"Launcher.exe", 0}, {"Game.exe", ~0u}, {"Game - Copy (2).exe", 1001}},
         "",
         "Game: Game.exe.\nProblem: Game.exe is packed: its code is unpacked only when it runs, "
         "so its build cannot be told from the file. " +
             putBack("Game.exe", "Game - Copy (2).exe", "1001") +
             "(Game.exe is one of 3 programs here. To check another, drop it on "
             "velmorant-check, or name it: velmorant-check OTHER.exe)\n",
         Outcome::CannotTell},
        {"the program dropped on it",
         {{"game.exe", 0}, {"game.exe.backup", 1002}},
         "game.exe",
         unknown + putBack("game.exe", "game.exe.backup", "1002"),
         Outcome::DoesNothing},
        // A copy of a build it does not work in helps no more; another program's backup is no
        // copy of this one.
        {"no copy it works in",
         {{"game.exe", 0}, {"game.exe.orig", 3210}, {"game2.exe.bak", 1001}},
         "",
         unknown + "What to do: If this is not the game's program, drop the game's program on "
                   "velmorant-check.\n",
         Outcome::DoesNothing},
        {"a copy beside a program it works in",
         {{"game.exe", 1002}, {"game - Copy.exe", 1001}},
         "",
         "Game: game.exe, build 1002, which Velmorant works with.\n(game.exe is one of 2 "
         "programs here. To check another, drop it on velmorant-check, or name it: "
         "velmorant-check OTHER.exe)\n",
         Outcome::WillShake},
        {"the copy that led to the program, after more copies than are read", copiesFirst, "",
         unknown + putBack("game.exe", "game - Copy.exe", "1001"), Outcome::DoesNothing},
        {"more copies than are read", manyCopies, "",
         unknown + "What to do: If this is not the game's program, drop the game's program on "
                   "velmorant-check.\n",
         Outcome::DoesNothing},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder contents;
        contents.games = c.files;
        const fs::path game = MakeFolder(folder, "copies" + std::to_string(++number), contents);
        // With a dropped program the run starts in `folder` and gets the program's path; otherwise
        // it runs in the game's folder.
        fs::current_path(c.dropped.empty() ? game : folder);
        const CheckRun run = twin.check(
            c.dropped.empty() ? std::vector<fs::path>{} : std::vector<fs::path>{game / c.dropped});
        fs::current_path(folder);
        ExpectAPlayersReport(run, false);
        // Only the game part, from "Game: " up to "Plug-in: ", is compared.
        EXPECT_EQ(PartOf(run, "Game: ", "Plug-in: "), Joined(c.game)) << run.output;
        EXPECT_EQ(OutcomeOf(VerdictOf(run)), c.outcome) << run.output;
    }
}

// Plug-in loaders load from folders of the game's folder too ("scripts", "plugins"): a copy of
// Velmorant there, one level deep, is named, and so is the rule that only one copy ever runs.
void CopiesOfThePlugInInTheGamesFoldersAreNamed(const CheckerTwin& twin, const fs::path& folder) {
    struct Case {
        std::string name;
        bool plugin;  // velmorant.dll beside the game's program
        std::vector<std::pair<std::string, Library>> libraries;
        std::string report;  // the report's part about the plug-in, as it reads unwrapped
        Outcome outcome;
    };
    // Paths of copies in folders, as the check shows them.
    const std::string scripts = twin.shown(fs::path("scripts") / "velmorant.dll");
    const std::string plugins = twin.shown(fs::path("plugins") / "Velmorant.asi");
    const std::string installed = std::string("Plug-in: velmorant.dll, version ") +
                                  VelmorantVersion + ", the same as this check.\n";
    const std::string missing =
        "Plug-in: not found.\nProblem: velmorant.dll is not in the game's folder, so no plug-in "
        "loader can load it from here. What to do: Copy velmorant.dll from the zip next to the "
        "game's program.\n";
    const std::string keepOne =
        "What to do: Keep one copy, in the folder your plug-in loader loads plug-ins from, and "
        "delete the others.\n";
    // The expected advice shows the rules. An older copy in the game's own folder beside
    // velmorant.dll is to be deleted. The only copy, sitting in a folder, is to be moved next to
    // the program. Every other copy gets keepOne.
    const Case cases[] = {
        {"beside velmorant.dll",
         true,
         {{"scripts/velmorant.dll", {}}},
         installed + "Problem: " + scripts + " is also a copy of Velmorant (version " +
             VelmorantVersion + "), and only one copy ever runs. " + keepOne,
         Outcome::WillShake},
        {"the only copy",
         false,
         {{"plugins/Velmorant.asi", {0, 1, 0}}},
         missing + "Problem: " + plugins +
             " is a copy of Velmorant (version 0.1.0) in a folder of the game's folder. What to "
             "do: Move it next to the game's program as velmorant.dll, unless your plug-in "
             "loader loads plug-ins from plugins.\n",
         Outcome::NotInstalled},
        // Another product's library is none, and a folder within a folder is not looked in.
        {"among other libraries and deeper folders",
         true,
         {{"velmorant-old.asi", {0, 1, 0}},
          {"plugins/Velmorant.asi", {}},
          {"scripts/other.dll", {2, 0, 0, "Some other product"}},
          {"scripts/old/velmorant.dll", {}}},
         installed +
             "Problem: velmorant-old.asi is also a copy of Velmorant (version 0.1.0), and only "
             "one copy ever runs. What to do: Delete velmorant-old.asi.\nProblem: " +
             plugins + " is also a copy of Velmorant (version " + VelmorantVersion +
             "), and only one copy ever runs. " + keepOne,
         Outcome::WillShake},
        {"two copies and no velmorant.dll",
         false,
         {{"velmorant-old.asi", {0, 1, 0}}, {"scripts/velmorant.dll", {}}},
         missing +
             "Problem: velmorant-old.asi is also a copy of Velmorant (version 0.1.0), and only "
             "one copy ever runs. " +
             keepOne + "Problem: " + scripts + " is also a copy of Velmorant (version " +
             VelmorantVersion + "), and only one copy ever runs. " + keepOne,
         Outcome::NotInstalled},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder contents;
        if (!c.plugin) {
            contents.plugin.reset();
        }
        // Extra libraries, each written under its path inside the game's folder.
        contents.libraries = c.libraries;
        const fs::path game = MakeFolder(folder, "plug-ins" + std::to_string(++number), contents);
        fs::current_path(game);
        const CheckRun run = twin.check({});
        fs::current_path(folder);
        ExpectAPlayersReport(run, false);
        // Only the plug-in part, from "Plug-in: " up to "Settings: ", is compared.
        EXPECT_EQ(PartOf(run, "Plug-in: ", "Settings: "), Joined(c.report)) << run.output;
        EXPECT_EQ(OutcomeOf(VerdictOf(run)), c.outcome) << run.output;
    }
}

void FilesWhosePathsPassMaxPathAreFoundAndRead(const CheckerTwin& twin, const fs::path& folder) {
    // Windows refuses a plain path past MAX_PATH (260 UTF-16 units with the zero). The folder
    // itself stays within it, as one the game can run in and whose velmorant.ini the plug-in
    // reads by its name; the program's path and the path of a copy of the plug-in in a folder
    // of it pass it.
    const std::string step = "Games and their mods";
    fs::path game = folder / "long paths";
    // Steps are added while the shown path of one more step stays within 235, so the folder ends
    // within 235, with room under MAX_PATH for "velmorant.ini".
    while (twin.shown(game / step).size() <= 235) {
        game /= step;
    }
    const std::string program = "The Game - Complete Edition with every expansion.exe";
    const std::string plugins = "plug-ins that the plug-in loader loads from";
    // The program's path and the nested copy's path must pass 260, or the case would not test long
    // paths.
    ASSERT_GT(twin.shown(game / program).size(), 260u);
    ASSERT_GT(twin.shown(game / plugins / "velmorant.dll").size(), 260u);
    fs::create_directories(game / plugins);
    // At the real code sizes, so the offsets read also pass 16 bits.
    WriteGame(game / program, 1001, GameCode);
    WriteLibrary(game / "velmorant.dll", {}, PlugInCode);
    // A second copy one level deep, whose path passes MAX_PATH.
    WriteLibrary(game / plugins / "velmorant.dll", {});
    WriteFile(game / "velmorant.ini", clean);
    const std::string plugIn =
        std::string("Plug-in: velmorant.dll, version ") + VelmorantVersion +
        ", the same as this check.\nProblem: " + twin.shown(fs::path(plugins) / "velmorant.dll") +
        " is also a copy of Velmorant (version " + VelmorantVersion +
        "), and only one copy ever runs. What to do: Keep one copy, in the folder your plug-in "
        "loader loads plug-ins from, and delete the others.\n";
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "the program dropped on it" : "run in the folder");
        fs::current_path(dropped ? folder : game);
        const CheckRun run = twin.check(
            dropped ? std::vector<fs::path>{game / program} : std::vector<fs::path>{}, dropped);
        fs::current_path(folder);
        ExpectAPlayersReport(run, dropped);
        // Status 1 even with a shaking verdict, because the second copy is named as a problem.
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(OutcomeOf(VerdictOf(run)), Outcome::WillShake) << run.output;
        // The game part must name the long program name whole, read from a path past MAX_PATH.
        EXPECT_EQ(PartOf(run, "Game: ", "Plug-in: "),
                  "Game: " + program + ", build 1001, which Velmorant works with.\n")
            << run.output;
        EXPECT_EQ(PartOf(run, "Plug-in: ", "Settings: "), Joined(plugIn)) << run.output;
        EXPECT_NE(run.joined.find("Settings: velmorant.ini"), std::string::npos) << run.output;
    }
}

// Outside the unnamed namespace, so other files can call it; it writes the program at the real
// game's code size.
void WriteGameProgram(const fs::path& path, std::uint32_t build) {
    WriteGame(path, build, GameCode);
}

}  // namespace checker::situations
