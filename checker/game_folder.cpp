#include "checker/game_folder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The names of `kind` in `folder`, in order. Each goes into its place as it comes: folders
// hold few enough names, and a sort of strings would add more code than it saves time.
std::vector<std::string> OrderedNamesIn(const std::string& folder, PathKind kind) {
    std::vector<std::string> ordered;
    for (std::string& name : NamesIn(folder, kind)) {
        ordered.insert(std::upper_bound(ordered.begin(), ordered.end(), name), std::move(name));
    }
    return ordered;
}

// The regular files of `folder`, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
    const std::vector<std::string> names = OrderedNamesIn(folder, PathKind::File);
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

bool KnownBuild(const GameIdentification& game) {
    return game.kind == GameIdentification::Kind::Identified &&
           game.build != host::UnknownHostBuild;
}

bool WorksIn(const GameIdentification& game) {
    return game.kind == GameIdentification::Kind::Identified && host::IsBoundBuild(game.build);
}

// Whether `name` is named as a copy of the program `program`: a backup of its file
// ("game.exe.bak", "game.bak"), or a copy as Explorer or a browser names it ("game - Copy.exe",
// "game - Copy (2).exe", "game (1).exe").
bool NamedAsCopyOf(const std::string& name, const std::string& program) {
    const std::string copy = Lowered(name);
    const std::string original = Lowered(program);
    const std::size_t stem = std::min(original.rfind('.'), original.size());
    if (!copy.starts_with(std::string_view(original).substr(0, stem))) {
        return false;
    }
    const std::string_view extension = std::string_view(original).substr(stem);
    const std::string_view rest = std::string_view(copy).substr(stem);
    if (rest.size() > extension.size() + 1 && rest.starts_with(extension) &&
        rest[extension.size()] == '.') {
        return true;
    }
    for (const std::string_view backup : {".bak", ".old", ".orig", ".backup"}) {
        if (rest == backup) {
            return true;
        }
    }
    return rest.ends_with(".exe") && (rest.starts_with(" - ") || rest.starts_with(" ("));
}

// A folder may hold many backups: so few of them are read, each only as far as its build shows,
// that a look for them costs no more than choosing the game.
constexpr std::size_t CopiesRead = 8;

// The copies of the game's program among `files` that are builds the plug-in knows, unless the
// program is one it works in.
void FindCopies(GameChoice& game, const std::vector<std::string>& files) {
    if (WorksIn(game.identification)) {
        return;
    }
    std::size_t read = 0;
    for (const std::string& file : files) {
        if (read == CopiesRead) {
            break;
        }
        if (!NamedAsCopyOf(FileNameOf(file), FileNameOf(game.file))) {
            continue;
        }
        ++read;
        const GameIdentification found = IdentifyGameFile(file);
        if (KnownBuild(found)) {
            game.copies.push_back({file, found.build});
        }
    }
}

// The copies of Velmorant among the libraries of `place`, a folder within the game's `folder`
// (empty: the game's folder itself), but for the one named velmorant.dll in the game's folder.
void AddPluginCopies(PluginInstallation& installation, const std::string& folder,
                     const std::string& place) {
    for (const std::string& file : FilesIn(place.empty() ? folder : PathInFolder(folder, place))) {
        if (!IsLibrary(file)) {
            continue;
        }
        const LibraryReading reading = ReadLibrary(file);
        if (place.empty() && Lowered(FileNameOf(file)) == PluginFileName) {
            installation.file = file;
            installation.version = reading.version;
            installation.state = !reading.readable    ? PluginInstallation::State::Unreadable
                                 : !reading.velmorant ? PluginInstallation::State::NotVelmorant
                                 : !reading.loadable  ? PluginInstallation::State::NotX86
                                                      : PluginInstallation::State::Installed;
        } else if (reading.velmorant && reading.loadable) {
            installation.otherCopies.push_back({file, reading.version, place});
        }
    }
}

}  // namespace

GameChoice ChooseGame(const std::string& folder) {
    const std::vector<std::string> files = FilesIn(folder);
    GameChoice choice;
    struct Candidate {
        const std::string* file = nullptr;
        GameIdentification identification;
    };
    Candidate packed, first;
    for (const std::string& file : files) {
        if (!IsProgram(file)) {
            continue;
        }
        ++choice.programs;
        if (!choice.file.empty()) {
            continue;
        }
        const GameIdentification identification = IdentifyGameFile(file);
        if (KnownBuild(identification)) {
            choice.file = file;
            choice.identification = identification;
        } else if (identification.kind == GameIdentification::Kind::Packed &&
                   packed.file == nullptr) {
            packed = {&file, identification};
        } else if (first.file == nullptr) {
            first = {&file, identification};
        }
    }
    if (choice.file.empty() && (packed.file != nullptr || first.file != nullptr)) {
        const Candidate& taken = packed.file != nullptr ? packed : first;
        choice.file = *taken.file;
        choice.identification = taken.identification;
    }
    // A program named as a copy of another program here: the game is that program, the
    // shortest name it is a copy of, and the one taken is among its copies if a known build.
    const std::string* original = nullptr;
    for (const std::string& file : files) {
        if (IsProgram(file) && NamedAsCopyOf(FileNameOf(choice.file), FileNameOf(file)) &&
            (original == nullptr || file.size() < original->size())) {
            original = &file;
        }
    }
    std::optional<GameCopy> taken;
    if (original != nullptr) {
        if (KnownBuild(choice.identification)) {
            taken = GameCopy{std::move(choice.file), choice.identification.build};
        }
        choice.file = *original;
        choice.identification = IdentifyGameFile(*original);
    }
    FindCopies(choice, files);
    if (taken && !WorksIn(choice.identification) &&
        std::none_of(choice.copies.begin(), choice.copies.end(),
                     [&](const GameCopy& copy) { return copy.file == taken->file; })) {
        choice.copies.insert(choice.copies.begin(), std::move(*taken));
    }
    return choice;
}

GameChoice GivenGame(const std::string& file) {
    GameChoice game{file, IdentifyGameFile(file), 1, {}};
    FindCopies(game, FilesIn(FolderOf(file)));
    return game;
}

PluginInstallation FindPlugin(const std::string& folder) {
    PluginInstallation installation;
    AddPluginCopies(installation, folder, "");
    for (const std::string& place : OrderedNamesIn(folder, PathKind::Folder)) {
        AddPluginCopies(installation, folder, place);
    }
    return installation;
}

}  // namespace checker
