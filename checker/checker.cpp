#include "checker/checker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "checker/bound_builds_text.h"
#include "checker/game_folder.h"
#include "checker/plain_lines.h"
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

constexpr const char* Usage =
    "Usage: velmorant-check [GAME.exe or GAME-FOLDER [SETTINGS.ini]]\n"
    "Run it in the game's folder, or drop the game's program on it.\n";

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// `path` from the root, as one word that the report breaks only after a separator.
std::string PathText(const std::string& path) {
    std::string text = FullPath(path);
    std::replace(text.begin(), text.end(), ' ', NonBreakingSpace);
    return text;
}

// Whether the two paths name the same file, as far as their full paths tell.
bool SamePath(const std::string& a, const std::string& b) {
    std::string full[] = {FullPath(a), FullPath(b)};
    for (std::string& text : full) {
        std::transform(text.begin(), text.end(), text.begin(), ini::lowerAscii);
    }
    return full[0] == full[1];
}

class Report {
public:
    explicit Report(PlayerConsole& console) : console(console) {}

    void write(const std::string& text) { console.write(text); }
    void line(const std::string& text, std::size_t indent = 2) {
        console.write(Wrapped(text, indent));
    }
    void advice(const Advice& advice) {
        line("Problem: " + advice.problem);
        line("  What to do: " + advice.action, 4);
        ++problemCount;
    }
    [[nodiscard]] std::size_t problems() const { return problemCount; }

private:
    PlayerConsole& console;
    std::size_t problemCount = 0;
};

void ReportGame(Report& report, const GameChoice& game, bool searched) {
    using Kind = GameIdentification::Kind;
    const std::string name = FileNameOf(game.file);
    const GameIdentification& found = game.identification;
    const std::string boundBuilds(BoundBuildsText());
    switch (found.kind) {
        case Kind::Identified:
            if (host::IsBoundBuild(found.build)) {
                report.line("Game: " + name + ", build " + std::to_string(found.build) +
                            ", which Velmorant works with.");
            } else if (found.build != host::UnknownHostBuild) {
                report.line("Game: " + name + ", build " + std::to_string(found.build) + ".");
                report.advice({"Velmorant works only in " + boundBuilds +
                                   " of the game, and does nothing in this one.",
                               "None with this build: Velmorant cannot work in it."});
            } else if (searched && game.programs > 1) {
                report.line("Game: none of the " + std::to_string(game.programs) +
                            " programs here is a build of the game that Velmorant knows.");
                report.advice({"Velmorant does nothing in a game it does not know.",
                               "If the game's program is elsewhere, drop it on velmorant-check."});
            } else {
                report.line("Game: " + name + ".");
                report.advice({name + " is not a build of the game that Velmorant knows, so "
                                      "Velmorant does nothing in it.",
                               "If this is not the game's program, drop the game's program on "
                               "velmorant-check."});
            }
            break;
        case Kind::Packed:
            report.line("Game: " + name + ".");
            report.advice({name +
                               " is packed: its code is unpacked only when it runs, so its "
                               "build cannot be told from the file. Velmorant works only in " +
                               boundBuilds + ".",
                           "Try it in the game: if the camera does not shake, this build is "
                           "not one Velmorant works in."});
            break;
        case Kind::NotX86:
            report.line("Game: " + name + ".");
            report.advice({name + " is a 64-bit program, or one for another processor. "
                                  "Velmorant is for the 32-bit game and cannot be loaded into "
                                  "it.",
                           "Use Velmorant with " + boundBuilds + " of the game only."});
            break;
        case Kind::Library:
        case Kind::NotAProgram:
            report.line("Game: " + name + ".");
            report.advice({name + " is not a program.",
                           "Drop the game's program (its .exe file) on velmorant-check."});
            break;
        case Kind::Damaged:
            report.line("Game: " + name + ".");
            report.advice({name + " is damaged or incomplete.",
                           "Repair or reinstall the game, then check again."});
            break;
        case Kind::Unreadable:
            report.line("Game: " + name + ".");
            report.advice(
                {name + " cannot be read.", "Check that it is yours to read, then check again."});
            break;
    }
    if (searched && game.programs > 1 && !game.file.empty() &&
        !(found.kind == Kind::Identified && found.build == host::UnknownHostBuild)) {
        report.line("(" + name + " is one of " + std::to_string(game.programs) +
                    " programs here. To check another, drop it on velmorant-check, or name it: "
                    "velmorant-check OTHER.exe)");
    }
}

void ReportPlugin(Report& report, const PluginInstallation& plugin) {
    using State = PluginInstallation::State;
    const std::string own = VelmorantVersion;
    switch (plugin.state) {
        case State::Missing:
            report.line("Plug-in: not found.");
            report.advice({std::string(PluginFileName) +
                               " is not in the game's folder, so there is no Velmorant here "
                               "for a plug-in loader to load into the game.",
                           std::string("Copy ") + PluginFileName +
                               " from the zip next to the game's program."});
            break;
        case State::Unreadable:
            report.line("Plug-in: " + FileNameOf(plugin.file) + ".");
            report.advice({FileNameOf(plugin.file) +
                               " here cannot be read: another program holds it open, or it is "
                               "not yours to read.",
                           "Close the program that holds it, check that it is yours to read, "
                           "then check again."});
            break;
        case State::NotVelmorant:
            report.line("Plug-in: " + FileNameOf(plugin.file) + ".");
            report.advice({FileNameOf(plugin.file) +
                               " here is not Velmorant's, or is damaged: it carries no "
                               "Velmorant version.",
                           std::string("Copy ") + PluginFileName + " from the zip over it."});
            break;
        case State::NotX86:
            report.line("Plug-in: " + FileNameOf(plugin.file) + ", version " +
                        plugin.version.text() + ".");
            report.advice(
                {"It is not a 32-bit Windows library, so it cannot be loaded into the "
                 "32-bit game.",
                 std::string("Copy ") + PluginFileName + " from the zip over it."});
            break;
        case State::Installed: {
            const FileVersion own{VelmorantVersionMajor, VelmorantVersionMinor,
                                  VelmorantVersionPatch, "Velmorant"};
            report.line("Plug-in: " + FileNameOf(plugin.file) + ", version " +
                        plugin.version.text() +
                        (plugin.version == own ? ", the same as this check." : "."));
            if (plugin.version < own) {
                report.advice(
                    {"It is older than this check, which tells what version " + own.text() +
                         " does.",
                     std::string("Copy ") + PluginFileName + " from this check's zip over it."});
            } else if (plugin.version > own) {
                report.advice({"It is newer than this check, which tells what version " +
                                   own.text() + " does.",
                               std::string("Use the velmorant-check that came with ") +
                                   PluginFileName + "."});
            }
            break;
        }
    }
    for (const PluginCopy& copy : plugin.otherCopies) {
        const std::string name = FileNameOf(copy.file);
        if (plugin.state == State::Missing) {
            report.advice({name + " is a copy of Velmorant (version " + copy.version.text() +
                               ") under another name.",
                           "Rename it " + std::string(PluginFileName) +
                               ", unless your plug-in loader loads it as it is."});
        } else {
            report.advice({name + " is also a copy of Velmorant (version " + copy.version.text() +
                               "), and only one copy ever runs.",
                           "Delete " + name + "."});
        }
    }
}

// What the values mean at one speed above the threshold.
std::string WorkedExample(float intensity, float required) {
    const float speed = required > 0.0f ? 2.0f * required : 1.0f;
    const float strength = core::RoundToFloat(static_cast<double>(speed) * intensity);
    const std::string at =
        "at speed " + SettingText(speed) + " the strength is " + SettingText(strength) + ".";
    if (required < 0.0f) {
        return "The camera shakes even standing still (at strength 0); " + at;
    }
    if (required == 0.0f) {
        return "No shake standing still; " + at;
    }
    return "No shake at or below speed " + SettingText(required) + "; " + at;
}

void ReportSettings(Report& report, const SettingsCheck& check, const std::string& name) {
    report.line("Settings: " + name +
                ", which the plug-in reads in the folder the game runs in (the game's folder, "
                "unless a shortcut starts it elsewhere).");
    if (check.file == SettingsCheck::File::Read) {
        for (const SettingCheck& setting : check.settings) {
            report.line("  " + std::string(setting.setting->key) + " = " +
                        SettingText(setting.value) + (setting.set ? "" : " (not set)"));
        }
        const float intensity = check.of(core::ShakeIntensity).value;
        const float required = check.of(core::RequiredSpeed).value;
        if (std::isfinite(intensity) && intensity != 0.0f && std::isfinite(required)) {
            report.line("  " + WorkedExample(intensity, required), 4);
        }
    }
    for (const Advice& advice : SettingsAdvice(check, name)) {
        report.advice(advice);
    }
}

// A settings file named on the command line, which the plug-in never reads, beside the one it
// does read in the game's folder.
void CompareNamedSettings(Report& report, const std::string& path, const SettingsCheck& read,
                          const std::string& name) {
    report.line("Named settings: " + PathText(path) + ", which the plug-in does not read.");
    const SettingsCheck named = CheckSettingsFile(path);
    if (named.file != SettingsCheck::File::Read) {
        report.advice({"It cannot be read as a settings file.",
                       "Check its name, or leave it out to check the game's " + name + "."});
        return;
    }
    if (read.file != SettingsCheck::File::Read) {
        report.advice({"The game's folder has no " + name +
                           " that the plug-in can read, so "
                           "these settings are not used.",
                       "Copy the named file into the game's folder as " + name + "."});
        return;
    }
    std::string differences;
    for (std::size_t i = 0; i < named.settings.size(); ++i) {
        const std::string there = SettingText(named.settings[i].value);
        const std::string here = SettingText(read.settings[i].value);
        if (there != here) {
            differences += (differences.empty() ? "" : ", ") +
                           std::string(named.settings[i].setting->key) + " = " + there +
                           " (the game's: " + here + ")";
        }
    }
    if (differences.empty()) {
        report.line("  It gives the plug-in the same values as the game's " + name + ".", 4);
        return;
    }
    report.advice(
        {"It differs from the game's " + name + ", which the plug-in reads: " + differences + ".",
         "If the named file holds the settings you want, copy it over the game's " + name + "."});
}

struct Target {
    std::string folder;
    std::string game;  // empty: look for it in the folder
};

int Check(const CheckerStart& start, PlayerConsole& console) {
    Report report(console);
    for (const std::string& text : start.arguments) {
        if (text == "-h" || text == "--help" || text == "/?") {
            report.write(std::string("velmorant-check ") + VelmorantVersion + "\n" + Usage);
            return 0;
        }
        if (text.starts_with("-")) {
            report.write("velmorant-check: unknown option " + text + "\n" + Usage);
            return 2;
        }
    }
    if (start.arguments.size() > 2) {
        report.write(std::string("velmorant-check: too many arguments\n") + Usage);
        return 2;
    }

    Target target{".", {}};
    if (!start.arguments.empty()) {
        const std::string& given = start.arguments[0];
        const PathKind kind = KindOfPath(given);
        if (kind == PathKind::Missing) {
            report.line("Problem: " + Quoted(given) + " does not exist.");
            report.line(
                "  What to do: Check the name, or drop the game's program on "
                "velmorant-check.",
                4);
            return 2;
        }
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
        if (game.file.empty()) {
            report.line("Problem: there is no program (.exe) in " + PathText(target.folder) + ".");
            report.line(
                "  What to do: Run velmorant-check in the game's folder, or drop the "
                "game's program on it.",
                4);
            return 2;
        }
    } else {
        game = {target.game, IdentifyGameFile(target.game), 1};
    }
    const std::string settingsPath = PathInFolder(target.folder, core::SettingsFileName);
    const std::string settingsName = core::SettingsFileName;

    report.write(std::string("Velmorant ") + VelmorantVersion + " check\n");
    report.line("Game folder: " + PathText(target.folder));
    ReportGame(report, game, target.game.empty());
    const PluginInstallation plugin = FindPlugin(target.folder);
    ReportPlugin(report, plugin);
    const SettingsCheck settings = CheckSettingsFile(settingsPath);
    ReportSettings(report, settings, settingsName);
    if (start.arguments.size() == 2 && !SamePath(start.arguments[1], settingsPath)) {
        CompareNamedSettings(report, start.arguments[1], settings, settingsName);
    }

    const Verdict verdict = DecideVerdict(game.identification, plugin, settings, settingsName);
    report.line(verdict.line);
    return ExitStatus(verdict.outcome, report.problems());
}

}  // namespace

int RunChecker(const CheckerStart& start, PlayerConsole& console) {
    const int status = Check(start, console);
    if (start.ownConsole) {
        console.write("Press Enter to close.");
        console.waitForEnter();
    }
    return status;
}

}  // namespace checker
