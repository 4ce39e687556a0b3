#include "checker/game_folder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "checker/file_bytes.h"
#include "checker/pe_image.h"
#include "host/build_signatures.h"
#include "ini/IniBytes.h"

namespace fs = std::filesystem;

namespace {

std::string Lowered(const fs::path& path) {
    const std::u8string text = path.u8string();
    std::string lowered(text.begin(), text.end());
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerAscii);
    return lowered;
}

// The regular files of `folder`, by name.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind;
        if (entry->is_regular_file(kind)) {
            files.push_back(entry->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool IsProgram(const fs::path& file) {
    return Lowered(file.extension()) == ".exe" &&
           !Lowered(file.stem()).starts_with("velmorant-check");
}

bool IsLibrary(const fs::path& file) {
    const std::string extension = Lowered(file.extension());
    return extension == ".dll" || extension == ".asi";
}

struct LibraryReading {
    bool velmorant = false;  // carries Velmorant's version information
    bool loadable = false;   // a 32-bit x86 DLL
    FileVersion version;
};

LibraryReading ReadLibrary(const fs::path& file) {
    LibraryReading reading;
    const FileBytes bytes(file);
    if (!bytes.open()) {
        return reading;
    }
    const auto parsed = ParsePeImage(bytes);
    const PeImage* image = std::get_if<PeImage>(&parsed);
    if (image == nullptr) {
        return reading;
    }
    const std::optional<FileVersion> version = ReadFileVersion(*image, bytes);
    reading.velmorant = version && version->productName == "Velmorant";
    reading.loadable = image->library && image->machine == MachineI386 && !image->wide;
    if (version) {
        reading.version = *version;
    }
    return reading;
}

}  // namespace

GameChoice ChooseGame(const fs::path& folder) {
    GameChoice choice;
    std::optional<GameChoice> packed, first;
    for (const fs::path& file : FilesIn(folder)) {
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
            identification.build != UnknownHostBuild) {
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

PluginInstallation FindPlugin(const fs::path& folder) {
    PluginInstallation installation;
    for (const fs::path& file : FilesIn(folder)) {
        if (!IsLibrary(file)) {
            continue;
        }
        const LibraryReading reading = ReadLibrary(file);
        if (Lowered(file.filename()) == PluginFileName) {
            installation.file = file;
            installation.version = reading.version;
            installation.state = !reading.velmorant  ? PluginInstallation::State::NotVelmorant
                                 : !reading.loadable ? PluginInstallation::State::NotX86
                                                     : PluginInstallation::State::Installed;
        } else if (reading.velmorant && reading.loadable) {
            installation.otherCopies.push_back({file, reading.version});
        }
    }
    return installation;
}
