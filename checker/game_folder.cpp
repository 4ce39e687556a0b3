#include "checker/game_folder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "checker/file_bytes.h"
#include "checker/system_services.h"
#include "host/build_signatures.h"
#include "ini/ini_bytes.h"
#include "pe_image/pe_image.h"

namespace checker {

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ini::lowerAscii);
    return text;
}

// The regular files of `folder`, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names = FileNamesIn(folder);
    std::sort(names.begin(), names.end());
    std::vector<std::string> files;
    for (const std::string& name : names) {
        files.push_back(PathInFolder(folder, name));
    }
    return files;
}

// Whether `file`'s name ends in `extension` after a name of its own (".exe" alone is a name).
bool HasExtension(const std::string& file, std::string_view extension) {
    const std::string name = Lowered(FileNameOf(file));
    return name.size() > extension.size() && name.ends_with(extension);
}

bool IsProgram(const std::string& file) {
    return HasExtension(file, ".exe") && !Lowered(FileNameOf(file)).starts_with("velmorant-check");
}

bool IsLibrary(const std::string& file) {
    return HasExtension(file, ".dll") || HasExtension(file, ".asi");
}

struct LibraryReading {
    bool readable = false;   // opened to read
    bool velmorant = false;  // carries Velmorant's version information
    bool loadable = false;   // a 32-bit x86 DLL
    FileVersion version;
};

LibraryReading ReadLibrary(const std::string& file) {
    LibraryReading reading;
    const FileBytes bytes(file);
    reading.readable = bytes.open();
    if (!reading.readable) {
        return reading;
    }
    const auto parsed = pe::ParsePeImage(bytes);
    const pe::PeImage* image = std::get_if<pe::PeImage>(&parsed);
    if (image == nullptr) {
        return reading;
    }
    const std::optional<FileVersion> version = ReadFileVersion(*image, bytes);
    reading.velmorant = version && version->productName == "Velmorant";
    reading.loadable = image->library() && image->machine == pe::MachineI386 && !image->wide;
    if (version) {
        reading.version = *version;
    }
    return reading;
}

}  // namespace

GameChoice ChooseGame(const std::string& folder) {
    GameChoice choice;
    std::optional<GameChoice> packed, first;
    for (const std::string& file : FilesIn(folder)) {
        if (!IsProgram(file)) {
            continue;
        }
        ++choice.programs;
        if (!choice.file.empty()) {
            continue;
        }
        const GameIdentification identification = IdentifyGameFile(file);
        const GameChoice candidate{file, identification, 0};
        if (identification.kind == GameIdentification::Kind::Identified &&
            identification.build != host::UnknownHostBuild) {
            choice.file = file;
            choice.identification = identification;
        } else if (identification.kind == GameIdentification::Kind::Packed && !packed) {
            packed = candidate;
        } else if (!first) {
            first = candidate;
        }
    }
    if (choice.file.empty() && (packed || first)) {
        const GameChoice& taken = packed ? *packed : *first;
        choice.file = taken.file;
        choice.identification = taken.identification;
    }
    return choice;
}

PluginInstallation FindPlugin(const std::string& folder) {
    PluginInstallation installation;
    for (const std::string& file : FilesIn(folder)) {
        if (!IsLibrary(file)) {
            continue;
        }
        const LibraryReading reading = ReadLibrary(file);
        if (Lowered(FileNameOf(file)) == PluginFileName) {
            installation.file = file;
            installation.version = reading.version;
            installation.state = !reading.readable    ? PluginInstallation::State::Unreadable
                                 : !reading.velmorant ? PluginInstallation::State::NotVelmorant
                                 : !reading.loadable  ? PluginInstallation::State::NotX86
                                                      : PluginInstallation::State::Installed;
        } else if (reading.velmorant && reading.loadable) {
            installation.otherCopies.push_back({file, reading.version});
        }
    }
    return installation;
}

}  // namespace checker
