/*
 * Gives the checker's system services on systems other than Windows, where names pass through as
 * the system's own bytes with no conversion. The console writes straight to standard output and
 * reads standard input up to a newline. The other functions wrap stat, opendir, getcwd and chdir.
 * FullPath relies on CurrentFolder for relative paths, and NamesIn relies on KindOfPath and
 * PathInFolder to sort each entry by kind, so each listed name costs one stat call.
 */
#if !defined(_WIN32)

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "checker/system_services.h"

namespace checker {

namespace {

class TerminalConsole : public PlayerConsole {
public:
    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void waitForEnter() override {
        // Flushing first makes the prompt appear before the wait.
        std::fflush(stdout);
        // Discards everything up to and including the newline, and stops at end of input, so a
        // closed input ends the wait at once.
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        }
    }
};

}  // namespace

std::string CheckerText(const char* text) {
    return text;
}

// A terminal is the shell's, which stays open after the program ends.
bool ConsoleIsThisProgramsAlone() {
    return false;
}

PlayerConsole& StandardConsole() {
    static TerminalConsole console;
    return console;
}

PathKind KindOfPath(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // ENOTDIR means an earlier part of the path is not a folder, as in "a.txt/b", so nothing
        // can have the name. Any other failure, such as a denied permission, gives Other.
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    }
    return S_ISREG(status.st_mode)   ? PathKind::File
           : S_ISDIR(status.st_mode) ? PathKind::Folder
                                     : PathKind::Other;
}

std::vector<std::string> NamesIn(const std::string& folder, PathKind kind) {
    std::vector<std::string> names;
    // closedir runs when the listing goes out of scope, on either return.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing) {
        return names;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        // The kind comes from stat on the joined path, which follows symbolic links, so a link to
        // a folder counts as a Folder.
        if (name != "." && name != ".." && KindOfPath(PathInFolder(folder, name)) == kind) {
            names.push_back(name);
        }
    }
    return names;
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, relative to the current folder, and "/" gives "/name"
    // rather than "//name".
    if (folder.empty() || folder.ends_with('/')) {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
    // With no '/', npos + 1 wraps to 0 and the whole path is the name. A path ending in '/' gives
    // an empty name.
    return path.substr(path.find_last_of('/') + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t last = path.find_last_of('/');
    if (last == std::string::npos) {
        return ".";
    }
    // Repeated separators go with the name: "a//b" gives "a". For "/b" or "//b" nothing but
    // separators comes before the name, so the result is the root "/".
    const std::size_t end = path.find_last_not_of('/', last);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string FullPath(const std::string& path) {
    std::string whole = path;
    if (!path.starts_with('/')) {
        const std::optional<std::string> current = CurrentFolder();
        if (!current) {
            return path;
        }
        whole = *current + "/" + path;
    }
    std::vector<std::string> parts;
    // Using `<=` takes the part after the last '/' too. Empty parts from "//" or a trailing '/'
    // are skipped, and ".." at the root is dropped. For example, "/a/./b/../c/" leaves the parts a
    // and c, which give "/a/c".
    for (std::size_t start = 0; start <= whole.size();) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) {
            end = whole.size();
        }
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) {
        full += "/" + part;
    }
    return full.empty() ? "/" : full;
}

std::string FileSystemName(const std::string& path) {
    return path;
}

std::optional<std::string> CurrentFolder() {
    // Given no buffer and a size of 0, getcwd allocates one of the needed size; std::free releases
    // it here.
    const std::unique_ptr<char, void (*)(void*)> current(::getcwd(nullptr, 0), std::free);
    if (!current) {
        return std::nullopt;
    }
    return std::string(current.get());
}

const char* const DeniedProcessAdvice =
    "Run velmorant-check as the user who runs the game. If it still cannot look, the "
    "system's ptrace rule forbids it (/proc/sys/kernel/yama/ptrace_scope): run it as root.";

std::uint32_t ThisProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

bool EnterFolder(const std::string& folder) {
    return ::chdir(folder.c_str()) == 0;
}

// Narrow names and the checker's text are the same bytes here, so every name can be spelled.
std::optional<std::string> NarrowFileName(const std::string& name) {
    return name;
}

}  // namespace checker

#endif
