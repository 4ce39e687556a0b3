/*
 * Gives the checker's system services on Windows. The checker's UTF-8 is converted to UTF-16 for
 * each wide system call, and each name or text the system returns is converted back. Paths split
 * at either separator, and AfterDrive keeps a leading drive such as "C:" apart so it is never
 * taken for a name. File functions receive FileSystemName of the path, which uses FullPath to
 * switch a long path to the "\\?\" form. The console gets UTF-16 when it is a real console, and
 * anything redirected gets the raw UTF-8 bytes.
 */
#if defined(_WIN32)

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "checker/system_services.h"

namespace checker {

namespace {

std::wstring Wide(std::string_view text) {
    // The first call measures the UTF-16 units. A failure, or empty text, gives 0, so std::max
    // keeps the length non-negative and the result is empty.
    const int units =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(units, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          units);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    // Measures and then fills, like Wide, with an empty result when the conversion fails.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          length, nullptr, nullptr);
    return text;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Where the path's own parts begin: after a drive ("C:"), if it has one.
std::size_t AfterDrive(const std::string& path) {
    // "C:\x" gives 2, while "\\server" and "x" give 0.
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::size_t LastSeparator(const std::string& path) {
    // The search stops at the drive, so the colon is never taken for part of a name. "C:\a" gives
    // 2, and "C:x" gives npos.
    for (std::size_t at = path.size(); at > AfterDrive(path); --at) {
        if (IsSeparator(path[at - 1])) {
            return at - 1;
        }
    }
    return std::string::npos;
}

// UTF-8 text to a console through its wide interface, which shows every name whatever the
// console's code page; any other standard output gets the UTF-8 bytes themselves.
class WindowsConsole : public PlayerConsole {
public:
    void write(std::string_view text) override {
        const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        // GetConsoleMode fails for a handle that is not a console, such as a redirected file or
        // pipe, which then gets the bytes through stdout.
        if (!::GetConsoleMode(output, &mode)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return;
        }
        const std::wstring wide = Wide(text);
        DWORD written = 0;
        ::WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }
    void waitForEnter() override {
        std::fflush(stdout);
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        }
    }
};

}  // namespace

std::string CheckerText(const wchar_t* text) {
    return Utf8(text);
}

bool ConsoleIsThisProgramsAlone() {
    std::array<DWORD, 2> processes{};
    DWORD mode = 0;
    // GetConsoleProcessList returns the count of attached processes even when the list is too
    // short, so two places are enough to tell 1 from more. Input must also be a console, so
    // redirected input never counts as alone.
    return ::GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1 &&
           ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode);
}

PlayerConsole& StandardConsole() {
    static WindowsConsole console;
    return console;
}

PathKind KindOfPath(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(FileSystemName(path)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // An invalid name, such as one with characters the file system refuses, also counts as
        // missing.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME
                   ? PathKind::Missing
                   : PathKind::Other;
    }
    // A folder is tested first, so an entry that is a folder and a device counts as a Folder.
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder
           : attributes & FILE_ATTRIBUTE_DEVICE  ? PathKind::Other
                                                 : PathKind::File;
}

std::vector<std::string> NamesIn(const std::string& folder, PathKind kind) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE found =
        ::FindFirstFileW(Wide(FileSystemName(PathInFolder(folder, "*"))).c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) {
        return names;
    }
    const std::unique_ptr<void, decltype([](HANDLE listing) { ::FindClose(listing); })> listing(
        found);
    do {
        const std::wstring_view name = entry.cFileName;
        // Each kind comes from the attributes the search already returned, with no extra call per
        // entry. Here the device test comes first, which is the opposite order from KindOfPath.
        const PathKind entryKind = entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE ? PathKind::Other
                                   : entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY
                                       ? PathKind::Folder
                                       : PathKind::File;
        if (entryKind == kind && name != L"." && name != L"..") {
            names.push_back(Utf8(name));
        }
    } while (::FindNextFileW(listing.get(), &entry));
    return names;
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // A bare drive "C:" or an empty folder gets the name with no separator added, giving "C:name"
    // or "name".
    if (folder.size() == AfterDrive(folder) || IsSeparator(folder.back())) {
        return folder + name;
    }
    return folder + "\\" + name;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t last = LastSeparator(path);
    // With no separator, the name starts after any drive, so "C:x" gives "x".
    return path.substr(last == std::string::npos ? AfterDrive(path) : last + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t drive = AfterDrive(path);
    std::size_t end = LastSeparator(path);
    if (end == std::string::npos) {
        // "C:x" gives "C:", and "x" gives ".".
        return drive > 0 ? path.substr(0, drive) : ".";
    }
    // Separators before the name go with it, except the one that makes the folder a root.
    while (end > drive && IsSeparator(path[end - 1])) {
        --end;
    }
    // "C:\a" stops at end 2, the drive, and keeps its separator, giving "C:\". "C:\a\\b" backs up
    // from index 5 to 4, giving "C:\a".
    return path.substr(0, end == drive ? end + 1 : end);
}

std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    // Without a buffer, the call returns the size needed including the terminating null. The
    // second call returns the count written without it, so a result of `length` or more means the
    // path did not fit.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return path;
    }
    full.resize(written);
    // "C:\" is the root; "C:\Games\" is the folder "C:\Games".
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
        full.pop_back();
    }
    return Utf8(full);
}

// Past MAX_PATH the file functions refuse a plain path unless the process is long-path aware,
// which takes a manifest and a system setting both; the "\\?\" form of a full path with
// backslashes and no "." or ".." parts, as GetFullPathNameW makes it, lifts the limit. Its UTF-8
// is at least as long as its UTF-16, so no long path stays plain.
std::string FileSystemName(const std::string& path) {
    const std::string full = FullPath(path);
    // The size test comes first, so full[1] is read only for a path of MAX_PATH bytes or more.
    // Only a full path with a drive letter gets the prefix; any other path is returned as given.
    return full.size() < MAX_PATH || full[1] != ':' ? path : "\\\\?\\" + full;
}

std::optional<std::string> CurrentFolder() {
    // Measures and then fills, like FullPath, and gives nothing if the folder cannot be read
    // whole.
    const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
    if (length == 0) {
        return std::nullopt;
    }
    std::wstring current(length, L'\0');
    const DWORD written = ::GetCurrentDirectoryW(length, current.data());
    if (written == 0 || written >= length) {
        return std::nullopt;
    }
    current.resize(written);
    return Utf8(current);
}

const char* const DeniedProcessAdvice =
    "Run velmorant-check as the user who runs the game, or as administrator if the game "
    "runs as administrator.";

std::uint32_t ThisProcessId() {
    return ::GetCurrentProcessId();
}

bool EnterFolder(const std::string& folder) {
    return ::SetCurrentDirectoryW(Wide(folder).c_str());
}

std::optional<std::string> NarrowFileName(const std::string& name) {
    const std::wstring wide = Wide(name);
    // Converting zero units reports failure, which would otherwise read as a name the code page
    // cannot spell.
    if (wide.empty()) {
        return std::string();
    }
    // UTF-8 as the system's code page spells everything, and takes no question about it.
    const bool utf8 = ::GetACP() == CP_UTF8;
    // With WC_NO_BEST_FIT_CHARS, a character with no exact match becomes the default character
    // instead of a look-alike, and `lossy` reports it. For UTF-8 the call accepts neither the flag
    // nor that pointer.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, utf8 ? nullptr : &lossy);
    if (length <= 0 || lossy) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                          length, nullptr, nullptr);
    return narrow;
}

}  // namespace checker

#endif
