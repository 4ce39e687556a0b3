/*
 * Maps Windows names onto the Linux file system, which appears as drive Z:. FullWindowsPath does
 * the main work: it stops the run for other drives, network or device paths, and literal paths
 * whose parts Windows would read differently. It joins relative names to the Linux current folder
 * and resolves "." and ".." by text alone. LinuxPathOf and WindowsPathOf convert through it,
 * swapping "Z:" and backslashes for slashes and back.
 */
#include "pe/windows_paths.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "pe/run_stop.h"
#include "pe/utf16_text.h"

namespace pe {

namespace {

constexpr std::u16string_view Drive = u"Z:";
constexpr std::u16string_view LiteralPrefix = u"\\\\?\\";

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool OnOurDrive(char16_t letter) {
    return letter == u'Z' || letter == u'z';
}

[[noreturn]] void StopAtPath(std::u16string_view name, const char* why) {
    StopRun("the path " + Utf8(name) + " " + why + ", which the PE host does not model");
}

// Windows takes a "\\?\" name's parts literally, so only what a full path with backslashes
// already is means the same there as here.
void CheckLiteralPath(std::u16string_view name) {
    // After the "\\?\" prefix, the path must begin with a drive letter, a colon and a backslash.
    const std::u16string_view path = name.substr(LiteralPrefix.size());
    if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != u':' || path[2] != u'\\') {
        StopAtPath(name, "is a \\\\?\\ path to no drive's folder");
    }
    if (!OnOurDrive(path[0])) {
        StopAtPath(name, "is on another drive than Z:");
    }
    for (std::size_t at = 3; at < path.size();) {
        const std::size_t end = std::min(path.find(u'\\', at), path.size());
        const std::u16string_view part = path.substr(at, end - at);
        // An empty part comes from two backslashes in a row. A trailing backslash passes, because
        // the loop ends at the last one.
        if (part.empty() || part == u"." || part == u".." || part.find(u'/') != part.npos) {
            StopAtPath(name, "is a \\\\?\\ path with a part Windows takes literally");
        }
        at = end + 1;
    }
}

}  // namespace

std::u16string CurrentWindowsFolder() {
    std::vector<char> buffer(4096);
    // getcwd fails when the buffer is too small, so the buffer is doubled until the folder fits.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        buffer.resize(buffer.size() * 2);
    }
    std::u16string folder = std::u16string(Drive) + Utf16(buffer.data());
    for (char16_t& c : folder) {
        c = c == u'/' ? u'\\' : c;
    }
    return folder;
}

std::optional<std::u16string> FullWindowsPath(std::u16string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.starts_with(LiteralPrefix)) {
        CheckLiteralPath(name);
        return std::u16string(name);
    }
    std::u16string joined;
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
        StopAtPath(name, "is a network or device path");
    }
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == u':') {
        if (!OnOurDrive(name[0])) {
            StopAtPath(name, "is on another drive than Z:");
        }
        // "Z:name" is relative to the drive's current folder, which is ours.
        joined = name.size() > 2 && IsSeparator(name[2])
                     ? std::u16string(name)
                     : CurrentWindowsFolder() + u"\\" + std::u16string(name.substr(2));
    } else if (IsSeparator(name[0])) {
        // A name that starts with a separator is rooted on Z:.
        joined = std::u16string(Drive) + std::u16string(name);
    } else {
        joined = CurrentWindowsFolder() + u"\\" + std::u16string(name);
    }
    const bool separatorAtEnd = IsSeparator(joined.back());
    std::vector<std::u16string> parts;
    std::u16string part;
    // The scan starts after "Z:", and the end of the text acts as a last separator. ".." at the
    // root stays at the root, so "Z:\a\.\b\..\c" gives a, c and "Z:\..\a" gives a.
    for (std::size_t at = Drive.size(); at <= joined.size(); ++at) {
        if (at == joined.size() || IsSeparator(joined[at])) {
            if (part == u"..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != u".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += joined[at];
        }
    }
    std::u16string full(Drive);
    for (const std::u16string& each : parts) {
        full += u"\\" + each;
    }
    // The root comes out as "Z:\", and a name that ended in a separator keeps its trailing
    // backslash.
    if (parts.empty() || separatorAtEnd) {
        full += u'\\';
    }
    return full;
}

// Literal names are never too long, and an empty name gives false.
bool TooLongAsAPlainName(std::u16string_view name, std::size_t longest) {
    if (name.starts_with(LiteralPrefix)) {
        return false;
    }
    const std::optional<std::u16string> full = FullWindowsPath(name);
    return full && full->size() > longest;
}

std::string LinuxPathOf(std::u16string_view name) {
    const std::optional<std::u16string> full = FullWindowsPath(name);
    if (!full) {
        return "";
    }
    std::u16string_view windowsPath = *full;
    if (windowsPath.starts_with(LiteralPrefix)) {
        windowsPath.remove_prefix(LiteralPrefix.size());
    }
    std::string path = Utf8(windowsPath.substr(Drive.size()));
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

std::u16string WindowsPathOf(const std::string& path) {
    std::u16string name = Utf16(path);
    for (char16_t& c : name) {
        c = c == u'/' ? u'\\' : c;
    }
    // A Linux path becomes a rooted or relative Windows name, then goes through the same
    // resolution, so "/etc" gives "Z:\etc".
    return *FullWindowsPath(name);
}

}  // namespace pe
