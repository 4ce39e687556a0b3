#include "checker/checker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "checker/game_identification.h"
#include "checker/settings_check.h"
#include "core/settings_file.h"
#include "host/build_signatures.h"
#include "velmorant_version.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* Usage =
    "Usage: velmorant-check [GAME.exe [velmorant.ini]]\n"
    "Run it in the game's folder, or name the game's executable (and the settings file).\n";

std::string DisplayPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) {
        return path;
    }
    const std::u8string text = absolute.lexically_normal().u8string();
    return std::string(text.begin(), text.end());
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

bool IsExecutableName(const fs::path& name) {
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    std::string stem = name.stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return extension == ".exe" && stem != "velmorant-check";
}

// The programs in the current folder, by name, leaving out this one.
std::vector<std::string> ExecutablesHere() {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator entry(".", error), end; !error && entry != end;
         entry.increment(error)) {
        try {
            if (IsExecutableName(entry->path().filename())) {
                found.push_back(entry->path().filename().string());
            }
        } catch (const std::system_error&) {
            // A name the narrow character set cannot spell cannot be opened by it either.
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// One line about one executable; true when the plug-in works in it.
bool ReportGame(const std::string& path, std::ostream& out) {
    const GameIdentification game = IdentifyGameFile(path);
    out << "Game: " << DisplayPath(path) << ": ";
    bool works = false;
    switch (game.kind) {
        case GameIdentification::Kind::Identified:
            if (game.build == UnknownHostBuild) {
                out << "not a build of the game that Velmorant knows; it stays inert there.\n";
            } else if (IsBoundBuild(game.build)) {
                out << "build " << game.build << ", which Velmorant works with.\n";
                works = true;
            } else {
                out << "build " << game.build
                    << ", which Velmorant does not work with; it stays inert there.\n";
            }
            break;
        case GameIdentification::Kind::Packed:
            out << "packed (its code is unpacked only when it runs), so its build cannot be "
                   "told from the file; Velmorant works only in builds 1001 and 1002.\n";
            break;
        case GameIdentification::Kind::NotLoadable:
        case GameIdentification::Kind::Unreadable:
            out << game.problem << ".\n";
            return false;
    }
    if (game.imageBase != 0x00400000) {
        out << "  Its image base is " << Hex(game.imageBase)
            << ", not 0x00400000: the build was looked for at the same distances from it as "
               "the plug-in reads.\n";
    }
    return works;
}

// The settings lines; true when they gave no warning.
bool ReportSettings(const std::string& path, bool named, std::ostream& out) {
    out << "Settings: " << DisplayPath(path)
        << (named ? " (as named here; the plug-in itself reads velmorant.ini in the game's "
                    "working folder)\n"
                  : " (the plug-in reads velmorant.ini in the game's working folder, the "
                    "folder the game runs in: usually the executable's)\n");
    const SettingsCheck settings = CheckSettingsFile(path);
    if (!settings.read) {
        out << "Warning: the settings file was not found or cannot be read: both settings are "
               "0, so the camera never shakes.\n";
        return false;
    }
    out << "Settings: found and read; the plug-in will use:\n";
    bool clean = true;
    for (const SettingCheck* setting : {&settings.shakeIntensity, &settings.requiredSpeed}) {
        out << "  " << setting->key << " = " << SettingText(setting->value) << "\n";
    }
    for (const SettingCheck* setting : {&settings.shakeIntensity, &settings.requiredSpeed}) {
        for (const std::string& warning : setting->warnings) {
            out << "Warning: " << warning << "\n";
            clean = false;
        }
    }
    return clean;
}

}  // namespace

int RunChecker(const std::vector<std::string>& arguments, std::ostream& out) {
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help" || argument == "/?") {
            out << "velmorant-check " << VelmorantVersion << "\n" << Usage;
            return 0;
        }
        if (!argument.empty() && argument[0] == '-') {
            out << "velmorant-check: unknown option " << argument << "\n" << Usage;
            return 2;
        }
    }
    if (arguments.size() > 2) {
        out << "velmorant-check: too many arguments\n" << Usage;
        return 2;
    }

    std::vector<std::string> games;
    std::string settings = SettingsFileName;
    if (arguments.empty()) {
        games = ExecutablesHere();
        if (games.empty()) {
            out << "velmorant-check: no game executable (.exe) in this folder\n" << Usage;
            return 2;
        }
    } else {
        games.push_back(arguments[0]);
        const auto slash = arguments[0].find_last_of("/\\");
        if (slash != std::string::npos) {
            settings = arguments[0].substr(0, slash + 1) + SettingsFileName;
        }
        if (arguments.size() == 2) {
            settings = arguments[1];
        }
    }

    out << "Velmorant " << VelmorantVersion << " check\n";
    bool works = false;
    for (const std::string& game : games) {
        works = ReportGame(game, out) || works;
    }
    const bool clean = ReportSettings(settings, arguments.size() == 2, out);
    if (!works) {
        out << "Result: Velmorant will stay inert: it changes nothing in this game.\n";
        return 1;
    }
    if (!clean) {
        out << "Result: Velmorant will work in this game, but see the warnings above.\n";
        return 1;
    }
    out << "Result: Velmorant will work in this game as the settings file says.\n";
    return 0;
}
