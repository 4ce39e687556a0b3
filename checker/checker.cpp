/*
 * Checks a game install for the Velmorant plug-in and writes a plain-language report to the
 * player's console. Check reads the arguments, picks the game's program (the one given, or one
 * chosen from a folder) and looks for a running copy of the game, whose memory can override the
 * file's build and move the settings path to its current folder. It then reports in a fixed order:
 * game, plug-in, settings, any named settings file, running game, and finally the verdict line.
 * All output goes through Report, which wraps lines and counts each piece of advice. The exit
 * status comes from the verdict together with that count.
 */
#include "checker/checker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "checker/bound_builds_text.h"
#include "checker/concat.h"
#include "checker/game_folder.h"
#include "checker/plain_lines.h"
#include "checker/running_game_check.h"
#include "checker/same_path.h"
#include "checker/setting_text.h"
#include "checker/settings_check.h"
#include "checker/system_services.h"
#include "checker/verdict.h"
#include "core/round_to_float.h"
#include "core/settings.h"
#include "core/settings_file.h"
#include "host/build_signatures.h"
#include "ini/ini_bytes.h"
#include "velmorant_version.h"

namespace checker {

namespace {

// Shown after the version for -h, --help and /?, and after the error line for an unknown option or
// too many arguments.
constexpr const char* Usage =
    "Usage: velmorant-check [GAME.exe or GAME-FOLDER [SETTINGS.ini]]\n"
    "Run it in the game's folder, or drop the game's program on it.\n";

// `path` from the root, as one word that the report breaks only after a separator.
std::string PathText(const std::string& path) {
    std::string text = FullPath(path);
    // For example, "C:\My Games\x" keeps the space between "My" and "Games" as NonBreakingSpace,
    // so Wrapped cannot split the path there.
    std::replace(text.begin(), text.end(), ' ', NonBreakingSpace);
    return text;
}

// Wraps the player's console and counts the problems reported through advice; Check passes that
// count to ExitStatus.
class Report {
public:
    explicit Report(PlayerConsole& console) : console(console) {}

    // The report's sentences are given as their parts, joined here: a caller then holds no
    // string of its own to free, which each call would otherwise pay for in code.
    void write(std::initializer_list<TextPart> parts) { console.write(Concat(parts)); }
    // Wrapped breaks the text to the console's width, with `indent` spaces on each continuation
    // line; the default of 2 fits a top-level line.
    void line(std::string_view text, std::size_t indent = 2) {
        console.write(Wrapped(text, indent));
    }
    void line(std::initializer_list<TextPart> parts, std::size_t indent = 2) {
        line(Concat(parts), indent);
    }
    // Writes "Problem: …" at indent 2 and "  What to do: …" at indent 4, then counts one problem.
    // Problem lines that Check writes itself through line() are not counted, and those paths
    // return 2 directly.
    void advice(std::initializer_list<TextPart> problem, std::initializer_list<TextPart> action) {
        line({"Problem: ", Concat(problem)});
        line({"  What to do: ", Concat(action)}, 4);
        ++problemCount;
    }
    // Read once, at the end of Check, to pick the exit status.
    [[nodiscard]] std::size_t problems() const { return problemCount; }

private:
    PlayerConsole& console;
    std::size_t problemCount = 0;
};

// What the report says of a game's program that is no build at all: after its name, the problem
// and what to do.
struct ProgramTrouble {
    // The identification kind this row answers; each kind appears in at most one row of
    // ProgramTroubles.
    GameIdentification::Kind kind;
    // Follows the file's name directly, which is why it begins with a space.
    const char* problem;
    const char* action;
};

// ReportGame scans every row for the program's kind. A kind with no row here (other than
// Identified) gets the "Game:" line and no advice. Library and NotAProgram share the same words.
constexpr ProgramTrouble ProgramTroubles[] = {
    {GameIdentification::Kind::NotX86,
     " is a 64-bit program, or one for another processor. Velmorant is for the 32-bit game and "
     "cannot be loaded into it.",
     "Use Velmorant with the game's 32-bit program only."},
    {GameIdentification::Kind::Library, " is not a program.",
     "Drop the game's program (its .exe file) on velmorant-check."},
    {GameIdentification::Kind::NotAProgram, " is not a program.",
     "Drop the game's program (its .exe file) on velmorant-check."},
    {GameIdentification::Kind::Damaged, " is damaged or incomplete.",
     "Repair or reinstall the game, then check again."},
    {GameIdentification::Kind::Unreadable, " cannot be read.",
     "Check that it is yours to read, then check again."},
    {GameIdentification::Kind::Packed,
     " is packed: its code is unpacked only when it runs, so its build cannot be told from the "
     "file.",
     "Try it in the game: if the camera does not shake, this build is not one Velmorant works "
     "in."},
};

// The first copy of the game's program beside it that is a build the plug-in works in.
const GameCopy* WorkingCopy(const GameChoice& game) {
    // Scans in the order of game.copies, so when several copies are bound builds, the earlier one
    // is offered.
    for (const GameCopy& copy : game.copies) {
        if (host::IsBoundBuild(copy.build)) {
            return &copy;
        }
    }
    // No copies, or none of a bound build: ReportGame then appends nothing and gives the advice
    // its own reason.
    return nullptr;
}

// `searched` is true when no program was named, so the game was chosen from a folder. That is the
// only case in which the "none of the N programs" branch and the closing note about other programs
// can appear.
void ReportGame(Report& report, const GameChoice& game, bool searched) {
    using Kind = GameIdentification::Kind;
    const std::string name = FileNameOf(game.file);
    const GameIdentification& found = game.identification;
    // The file parsed as a program but matched no known build; it is kept apart from the
    // non-Identified kinds handled by the table.
    const bool unknown = found.kind == Kind::Identified && found.build == host::UnknownHostBuild;
    // What follows the reason the plug-in does not work in the game, and what to do instead of
    // what the reason alone advises, when a copy beside it is a build it works in.
    const GameCopy* working = WorkingCopy(game);
    // With no working copy these three strings stay empty, so concatenating them adds nothing to
    // the advice.
    const std::string copyName = working != nullptr ? FileNameOf(working->file) : "";
    const std::string besides =
        working != nullptr
            ? Concat({" ", copyName, " here is build ", std::to_string(working->build),
                      ", which Velmorant works with."})
            : "";
    // For a program "Game.exe" and a working copy "Game_old.exe", this reads: rename Game.exe to
    // Game.exe.changed, then rename Game_old.exe to Game.exe.
    const std::string swap =
        working != nullptr
            ? Concat({"To play with Velmorant, put ", copyName, " in its place: rename ", name,
                      " to ", name, ".changed (which keeps it), then rename ", copyName, " to ",
                      name, "."})
            : "";
    // The returned view points at `swap`, which lives to the end of ReportGame, or at the caller's
    // literal, so it outlives each advice call.
    const auto action = [&](std::string_view otherwise) {
        return working != nullptr ? std::string_view(swap) : otherwise;
    };
    // The file is not a program of any known build; its row in ProgramTroubles gives the reason
    // and the action.
    if (found.kind != Kind::Identified) {
        report.line({"Game: ", name, "."});
        for (const ProgramTrouble& trouble : ProgramTroubles) {
            if (trouble.kind == found.kind) {
                report.advice({name, trouble.problem, besides}, {action(trouble.action)});
            }
        }
    } else if (!unknown) {
        // A bound build gets just the "Game:" line; only a build outside the signature table gets
        // advice, naming the bound builds as BoundBuildsText writes them.
        const bool bound = host::IsBoundBuild(found.build);
        report.line({"Game: ", name, ", build ", std::to_string(found.build),
                     bound ? ", which Velmorant works with." : "."});
        if (!bound) {
            report.advice({"Velmorant works only in ", BoundBuildsText(),
                           " of the game, and does nothing in this one.", besides},
                          {action("None with this build: Velmorant cannot work in it.")});
        }
    } else if (searched && game.programs > 1 && game.copies.empty()) {
        // Applies when the folder holds several programs, the chosen one is of no known build, and
        // none of them was recorded as a copy of a build.
        report.line({"Game: none of the ", std::to_string(game.programs),
                     " programs here is a build of the game that Velmorant knows."});
        report.advice({"Velmorant does nothing in a game it does not know."},
                      {"If the game's program is elsewhere, drop it on velmorant-check."});
    } else {
        // An unknown program that was named, or found alone in its folder, or that has copies
        // beside it.
        report.line({"Game: ", name, "."});
        report.advice({name,
                       " is not a build of the game that Velmorant knows, so "
                       "Velmorant does nothing in it.",
                       besides},
                      {action("If this is not the game's program, drop the game's program on "
                              "velmorant-check.")});
    }
    // This hint is skipped for unknown programs, whose branches above already say the file may not
    // be the game.
    if (searched && game.programs > 1 && !game.file.empty() && !unknown) {
        report.line({"(", name, " is one of ", std::to_string(game.programs),
                     " programs here. To check another, drop it on velmorant-check, or "
                     "name it: velmorant-check OTHER.exe)"});
    }
}

// Writes one line for velmorant.dll, advice for its state, then advice for each other copy of
// Velmorant found around the game's folder.
void ReportPlugin(Report& report, const PluginInstallation& plugin) {
    using State = PluginInstallation::State;
    const std::string name = FileNameOf(plugin.file);
    // This advice is shared by the NotVelmorant and NotX86 states.
    const std::string copyOver = Concat({"Copy ", PluginFileName, " from the zip over it."});
    // This checker's own version, built from its compile-time constants; an installed plug-in is
    // compared against it.
    const FileVersion own{VelmorantVersionMajor, VelmorantVersionMinor, VelmorantVersionPatch,
                          "Velmorant"};
    // Only these two states carry a version worth printing; for the others, plugin.version is left
    // out of the line.
    const bool versioned = plugin.state == State::NotX86 || plugin.state == State::Installed;
    report.line(plugin.state == State::Missing
                    ? "Plug-in: not found."
                    : Concat({"Plug-in: ", name, versioned ? ", version " : "",
                              versioned ? plugin.version.text() : "",
                              plugin.state == State::Installed && plugin.version == own
                                  ? ", the same as this check."
                                  : "."}));
    // Missing, Unreadable, NotVelmorant and NotX86 always give advice. Installed gives advice only
    // when its version differs from the checker's.
    switch (plugin.state) {
        case State::Missing:
            report.advice({PluginFileName,
                           " is not in the game's folder, so no plug-in loader can load it "
                           "from here."},
                          {"Copy ", PluginFileName, " from the zip next to the game's program."});
            break;
        case State::Unreadable:
            report.advice({name,
                           " here cannot be read: another program holds it open, "
                           "or it is not yours to read."},
                          {"Close the program that holds it, check that it is yours to read, "
                           "then check again."});
            break;
        case State::NotVelmorant:
            report.advice({name,
                           " here is not Velmorant's, or is damaged: it carries no "
                           "Velmorant version."},
                          {copyOver});
            break;
        case State::NotX86:
            report.advice({"It is not a 32-bit Windows library, so it cannot be loaded into the "
                           "32-bit game."},
                          {copyOver});
            break;
        case State::Installed:
            // Different in either direction; `older` then picks the words and the action.
            if (plugin.version < own || plugin.version > own) {
                const bool older = plugin.version < own;
                report.advice(
                    {older ? "It is older" : "It is newer",
                     " than this check, which tells what version ", own.text(), " does."},
                    {older ? Concat({"Copy ", PluginFileName, " from this check's zip over it."})
                           : Concat({"Use the velmorant-check that came with ", PluginFileName,
                                     "."})});
            }
            break;
    }
    // One copy and no velmorant.dll: it may be the one the loader loads. Otherwise, which one
    // runs is the loader's choice.
    const bool alone = plugin.state == State::Missing && plugin.otherCopies.size() == 1;
    // `alone` (one copy, and no velmorant.dll) changes each message from "also a copy" to a
    // suggestion to rename or move that single copy.
    for (const PluginCopy& copy : plugin.otherCopies) {
        // An empty place means the copy sits in the game's folder itself; otherwise, place names
        // the subfolder it was found in.
        const bool here = copy.place.empty();
        const std::string copyName =
            here ? FileNameOf(copy.file) : PathInFolder(copy.place, FileNameOf(copy.file));
        const std::string what = Concat({copyName, alone ? " is a copy" : " is also a copy",
                                         " of Velmorant (version ", copy.version.text(), ")"});
        // Several candidates: a stray copy beside an existing velmorant.dll is simply deleted.
        // Otherwise the player is told to keep one copy where their loader looks.
        if (!alone) {
            report.advice({what, ", and only one copy ever runs."},
                          {here && plugin.state != State::Missing
                               ? Concat({"Delete ", copyName, "."})
                               : "Keep one copy, in the folder your plug-in loader loads plug-ins "
                                 "from, and delete the others."});
        } else if (here) {
            // A lone copy in the game's folder under another file name.
            report.advice(
                {what, " under another name."},
                {"Rename it ", PluginFileName, ", unless your plug-in loader loads it as it is."});
        } else {
            // A lone copy in a subfolder, which the loader may or may not search.
            report.advice({what, " in a folder of the game's folder."},
                          {"Move it next to the game's program as ", PluginFileName,
                           ", unless your plug-in loader loads plug-ins from ", copy.place, "."});
        }
    }
}

// What the values mean at one speed above the threshold.
std::string WorkedExample(float intensity, float required) {
    // Twice the threshold, so the example is always above it; with no positive threshold, speed 1
    // is used. E.g. required 10 gives speed 20.
    const float speed = required > 0.0f ? 2.0f * required : 1.0f;
    // Computed in double, then rounded to float. With intensity 0.5 and speed 20 this gives
    // strength 10, so the text reads "No shake at or below speed 10; at speed 20 the strength is
    // 10.", with the numbers as SettingText writes them.
    const float strength = core::RoundToFloat(static_cast<double>(speed) * intensity);
    return Concat({required < 0.0f    ? "A shake of strength 0 is asked for even standing still; "
                   : required == 0.0f ? "No shake standing still; "
                                      : "No shake at or below speed ",
                   required > 0.0f ? SettingText(required) : "", required > 0.0f ? "; " : "",
                   "at speed ", SettingText(speed), " the strength is ", SettingText(strength),
                   "."});
}

// `runsIn`: the folder the running game runs in, when that is not the game's folder.
void ReportSettings(Report& report, const SettingsCheck& check, const std::string& name,
                    const std::string* runsIn) {
    // With `runsIn`, the line ends in a colon and the running game's folder, spelled by PathText.
    report.line({"Settings: ", name,
                 runsIn ? ", which the plug-in reads in the folder the running game runs in (not "
                          "the game's folder): "
                        : ", which the plug-in reads in the folder the game runs in (the game's "
                          "folder, unless a shortcut starts it elsewhere).",
                 runsIn ? PathText(*runsIn) : std::string()});
    // Values are listed only when the file was read; "(not set)" marks a key the file left out.
    if (check.file == SettingsCheck::File::Read) {
        for (const SettingCheck& setting : check.settings) {
            report.line({"  ", setting.setting->key, " = ", SettingText(setting.value),
                         setting.set ? "" : " (not set)"});
        }
        // check.of looks up a setting's checked entry by its definition; the worked example needs
        // these two values.
        const float intensity = check.of(core::ShakeIntensity).value;
        const float required = check.of(core::RequiredSpeed).value;
        // The example is skipped for infinite or NaN values and for zero intensity, where it would
        // describe no shake at all.
        if (std::isfinite(intensity) && intensity != 0.0f && std::isfinite(required)) {
            report.line({"  ", WorkedExample(intensity, required)}, 4);
        }
    }
    // A game started elsewhere reads there, not next to its program.
    const bool missingWhereItRuns =
        runsIn && check.file == SettingsCheck::File::Missing && !check.textFileBeside;
    // When the file is missing in the folder the running game uses and no text file sits beside
    // it, every action is replaced by one that names that folder.
    for (const Advice& advice : SettingsAdvice(check, name)) {
        report.advice({advice.problem},
                      {missingWhereItRuns ? Concat({"Copy ", name,
                                                    " from the zip into the folder the game runs "
                                                    "in, named above."})
                                          : advice.action});
    }
}

// A settings file named on the command line, which the plug-in never reads, beside the one it
// does read in the game's folder.
void CompareNamedSettings(Report& report, const std::string& path, const SettingsCheck& read,
                          const std::string& name) {
    // Prints the named file's full path before its check, so the comparison below can refer to it
    // as "It".
    report.line({"Named settings: ", PathText(path), ", which the plug-in does not read."});
    // The named file is checked the same way as the game's file, so their settings lists can be
    // compared entry by entry.
    const SettingsCheck named = CheckSettingsFile(path);
    // A named file that cannot be read is reported as a problem, and nothing is compared.
    if (named.file != SettingsCheck::File::Read) {
        report.advice({"It cannot be read as a settings file."},
                      {"Check its name, or leave it out to check the game's ", name, "."});
        return;
    }
    // Without a readable game file there is nothing to compare against, so the named file's values
    // are reported as unused.
    if (read.file != SettingsCheck::File::Read) {
        report.advice(
            {"The game's folder has no ", name, " the plug-in can read: these settings go unused."},
            {"Copy the named file into the game's folder as ", name, "."});
        return;
    }
    std::string differences;
    // Pairs entry i of both lists, which requires read.settings to hold at least as many entries
    // as named.settings.
    for (std::size_t i = 0; i < named.settings.size(); ++i) {
        // Values are compared as printed text, so two floats that print the same count as equal.
        const std::string there = SettingText(named.settings[i].value);
        const std::string here = SettingText(read.settings[i].value);
        // Each difference reads like "ShakeIntensity = 0.5 (the game's: 0.05)", and differences
        // are joined by commas.
        if (there != here) {
            differences += Concat({differences.empty() ? "" : ", ", named.settings[i].setting->key,
                                   " = ", there, " (the game's: ", here, ")"});
        }
    }
    // No differences: an indented note with no advice, so no problem is counted.
    if (differences.empty()) {
        report.line({"  It gives the plug-in the same values as the game's ", name, "."}, 4);
        return;
    }
    report.advice(
        {"It differs from the game's ", name, ", which the plug-in reads: ", differences, "."},
        {"If the named file holds the settings you want, copy it over the "
         "game's ",
         name, "."});
}

// Where a hooked call site leads, by SiteLead::Kind, in words that follow the site's name and
// come before the name of the file it leads into, if any.
constexpr const char* SiteLeadWords[] = {
    " is the game's own: Velmorant did not hook it",
    " leads into ",
    " leads into another program, ",
    " leads into memory of no file: another program took it",
    " holds no call: another program rewrote it",
    " cannot be read",
};

// What the running game's memory shows: the build, the copies of Velmorant loaded in it and
// where the call sites it hooks lead.
void ReportRunningGame(Report& report, const RunningGame& game) {
    // The process view is either readable, and reported from its memory, or not readable, in which
    // case only a single piece of advice follows.
    const std::string name = FileNameOf(game.program);
    // The note appears only when other programs from the game's folder are running as well.
    const std::string others =
        game.others == 0
            ? ""
            : Concat({" (judged as the game; other programs of the game's folder running: ",
                      std::to_string(game.others), ")"});
    // Unreadable process: nameOnly chooses wording that allows another program of the same name
    // elsewhere.
    if (game.access != ProcessView::Access::Readable) {
        report.line({"Running game: ", name, others, "."});
        report.advice(
            {game.nameOnly ? "A program named " : "", name,
             game.nameOnly ? " runs (this game's, or one of that name elsewhere) and is not "
                           : " runs, but is not ",
             "yours to read: another user's, or run as administrator."},
            {DeniedProcessAdvice});
        return;
    }
    const GameMemory& memory = game.memory;
    // The build comes from the game's memory, and may differ from what the file on disk showed.
    const bool known = memory.build != host::UnknownHostBuild;
    report.line({"Running game: ", name, known ? ", build " : ", no build Velmorant knows",
                 known ? std::to_string(memory.build) : std::string(), ", as its memory shows",
                 others, "."});
    // No Velmorant module in the process: loading it is the missing step, so nothing about call
    // sites is reported.
    if (memory.copies.empty()) {
        report.advice({"Velmorant is not loaded in it: the game does not load ", PluginFileName,
                       " by itself, and no plug-in loader loaded it."},
                      {"Install a plug-in loader for the game that loads ", PluginFileName,
                       " (see Velmorant-README.txt), restart the game and check again."});
        return;
    }
    // The index of the loaded copy the hooked sites lead into, if any. Each copy is then marked
    // active, or inert, or left unmarked when none is active.
    const std::optional<std::size_t> active = HookingCopy(memory);
    // Copies with no readable version mark are named "a copy of Velmorant" without a number.
    for (std::size_t copy = 0; copy < memory.copies.size(); ++copy) {
        const LoadedCopy& loaded = memory.copies[copy];
        const std::optional<FileVersion>& version = loaded.mark.version;
        report.line(
            {"  Loaded in it: ", FileNameOf(loaded.module.path),
             version ? ", Velmorant " : ", a copy of Velmorant", version ? version->text() : "",
             !active           ? "."
             : *active == copy ? ", active."
                               : ", inert: only one copy ever runs."},
            4);
    }
    // Hooked by one of the copies: this is the running game's last line, so no per-site detail is
    // given.
    if (active) {
        report.line({"  The game's tick and settings calls lead into ",
                     FileNameOf(memory.copies[*active].module.path), ": Velmorant is hooked."},
                    4);
        return;
    }
    // Nothing was read about the call sites, so no site lines or advice follow.
    if (memory.sites.empty()) {
        return;
    }
    bool taken = false, untouched = false;
    // Sites are named by their parity: even indexes are tick calls and odd indexes are settings
    // calls.
    const char* siteNames[] = {"tick call", "settings call"};
    for (std::size_t site = 0; site < memory.sites.size(); ++site) {
        const SiteLead& lead = memory.sites[site];
        // SiteLeadWords is indexed by the kind's underlying value, so its order must follow
        // SiteLead::Kind.
        report.line(
            {"  The game's ", siteNames[site % 2],
             SiteLeadWords[static_cast<std::size_t>(lead.kind)], FileNameOf(lead.module), "."},
            4);
        // Any site that another program took or rewrote marks the game as taken.
        taken = taken || lead.kind == SiteLead::Kind::OtherModule ||
                lead.kind == SiteLead::Kind::NoModule || lead.kind == SiteLead::Kind::NotACall;
        // A site still holding the game's own call while Velmorant is loaded means the hook was
        // never made.
        untouched = untouched || lead.kind == SiteLead::Kind::GamesOwnCall;
    }
    // A taken site is reported in preference to an untouched one; if neither applies (for example,
    // unreadable sites only), no advice is given.
    if (taken) {
        report.advice({"Another program changed a call Velmorant hooks: Velmorant runs there only "
                       "if that program passes the call on."},
                      {"If the camera does not shake in the game, take out the other plug-in "
                       "that changes the same call."});
    } else if (untouched) {
        report.advice(
            {"Velmorant is loaded but has not hooked the game: when it loaded, the game's "
             "code could not be changed or memory ran out."},
            {"Restart the game; if it stays so, report it (see Velmorant-README.txt)."});
    }
}

// The folder to inspect, and the named program when one was given.
struct Target {
    std::string folder;
    std::string game;  // empty: look for it in the folder
};

// Returns 0 for help, 2 for bad arguments, a missing path or no program, and otherwise what
// ExitStatus gives.
int Check(const CheckerStart& start, PlayerConsole& console) {
    Report report(console);
    // Options are checked argument by argument in order, so whichever of a help flag and an
    // unknown "-" option comes first decides.
    for (const std::string& text : start.arguments) {
        if (text == "-h" || text == "--help" || text == "/?") {
            report.write({"velmorant-check ", VelmorantVersion, "\n", Usage});
            return 0;
        }
        if (text.starts_with("-")) {
            report.write({"velmorant-check: unknown option ", text, "\n", Usage});
            return 2;
        }
    }
    // At most two arguments: a game or folder, then a settings file.
    if (start.arguments.size() > 2) {
        report.write({"velmorant-check: too many arguments\n", Usage});
        return 2;
    }

    // With no arguments, the current folder is searched for the game.
    Target target{".", {}};
    if (!start.arguments.empty()) {
        const std::string& given = start.arguments[0];
        const PathKind kind = KindOfPath(given);
        // Written through line() rather than advice, so this problem is not counted; the early
        // return of 2 stands for it.
        if (kind == PathKind::Missing) {
            report.line({"Problem: \"", given, "\" does not exist."});
            report.line(
                "  What to do: Check the name, or drop the game's program on "
                "velmorant-check.",
                4);
            return 2;
        }
        // A named program also sets the folder to its parent, where the plug-in and settings are
        // looked for.
        if (kind == PathKind::Folder) {
            target.folder = given;
        } else {
            target.game = given;
            target.folder = FolderOf(given);
        }
    }

    GameChoice game;
    if (target.game.empty()) {
        game = ChooseGame(target.folder);
        // An empty file means ChooseGame found no .exe in the folder at all.
        if (game.file.empty()) {
            report.line({"Problem: there is no program (.exe) in ", PathText(target.folder), "."});
            report.line(
                "  What to do: Run velmorant-check in the game's folder, or drop the "
                "game's program on it.",
                4);
            return 2;
        }
    } else {
        game = GivenGame(target.game);
    }
    // The running game's memory tells its build, even of a packed program, and its current
    // folder where it reads its settings.
    std::optional<RunningGame> running = FindRunningGame(target.folder);
    // A known build lets IsTheGame use it to match the running process; otherwise it matches
    // without a build.
    const bool fileIsABuild = game.identification.kind == GameIdentification::Kind::Identified &&
                              game.identification.build != host::UnknownHostBuild;
    // A running process judged not to be this game is dropped, so nothing below reports it.
    if (running &&
        !IsTheGame(*running, game.file,
                   fileIsABuild ? std::optional(game.identification.build) : std::nullopt)) {
        running.reset();
    }
    const bool readable = running && running->access == ProcessView::Access::Readable;
    // When memory identifies the program, its file and build replace the on-disk identification,
    // so for example a packed program still gets a build.
    if (readable && running->memory.programFound) {
        game.file = running->program;
        game.identification = {GameIdentification::Kind::Identified, running->memory.build};
    }
    // Non-null only when the running game's current folder is known and is not the game's folder;
    // the settings are then read from there.
    const std::string* runsIn =
        readable && running->currentFolder && !SamePath(*running->currentFolder, target.folder)
            ? &*running->currentFolder
            : nullptr;
    // The same settings name, in whichever folder the plug-in will read from.
    const std::string settingsPath =
        PathInFolder(runsIn ? *runsIn : target.folder, core::SettingsFileName);
    const std::string settingsName = core::SettingsFileName;

    report.write({"Velmorant ", VelmorantVersion, " check\n"});
    report.line({"Game folder: ", PathText(target.folder)});
    // `searched` is true exactly when no program was named.
    ReportGame(report, game, target.game.empty());
    const PluginInstallation plugin = FindPlugin(target.folder);
    ReportPlugin(report, plugin);
    const SettingsCheck settings = CheckSettingsFile(settingsPath);
    ReportSettings(report, settings, settingsName, runsIn);
    // A second argument that names the very file already checked is not compared with itself.
    if (start.arguments.size() == 2 && !SamePath(start.arguments[1], settingsPath)) {
        CompareNamedSettings(report, start.arguments[1], settings, settingsName);
    }
    if (running) {
        ReportRunningGame(report, *running);
    }

    // The verdict weighs the identification (possibly taken from memory), the plug-in, the
    // settings and the running game, if one was kept.
    const Verdict verdict = DecideVerdict(game.identification, plugin, settings, settingsName,
                                          running ? &*running : nullptr);
    // With no running game to confirm it, a hopeful verdict gets a hint to check again while the
    // game runs.
    if (!running && verdict.outcome == Outcome::WillShake) {
        report.line(
            "Running game: none. To see that the game loads Velmorant, start it through its "
            "plug-in loader and check again while it runs.");
    }
    report.line(verdict.line);
    // Both the verdict's outcome and the number of problems reported through advice feed the
    // status.
    return ExitStatus(verdict.outcome, report.problems());
}

}  // namespace

int RunChecker(const CheckerStart& start, PlayerConsole& console) {
    const int status = Check(start, console);
    // When the checker has a console of its own, it waits for Enter before returning, so the
    // report stays visible.
    if (start.ownConsole) {
        console.write("Press Enter to close.");
        console.waitForEnter();
    }
    return status;
}

}  // namespace checker
