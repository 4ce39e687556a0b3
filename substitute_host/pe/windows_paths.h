#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Windows paths over the Linux file system, as Wine shows it: the drive Z: is the Linux root,
// so "Z:\games\The Game" is "/games/The Game", and the process's current folder is the host's.
namespace pe {

// The longest full path the file functions take in a plain name: Windows' MAX_PATH, 260 UTF-16
// units, less the terminating zero.
constexpr std::size_t LongestPlainPath = 259;

// The current folder as Windows names it: "Z:\games\The Game", "Z:\" for the root.
std::u16string CurrentWindowsFolder();

// `name` from the root, as GetFullPathNameW makes it: from the current folder (or its drive's
// root, for a name that starts with a separator), either slash a backslash, runs of separators
// one, "." and ".." parts taken out, a separator at the end kept. Nothing for an empty name.
// A "\\?\" name is already full and stays as it is: "\\?\Z:\" and its parts, each separated
// by one backslash. Another drive than Z:, network paths, and a "\\?\" name with other parts
// (a slash, an empty part, "." or "..", which Windows would take literally) stop the run.
std::optional<std::u16string> FullWindowsPath(std::u16string_view name);

// Whether the file functions refuse `name` for its length: a plain name (full or relative) whose
// full path is longer than `longest` UTF-16 units. A "\\?\" name never is: the prefix lifts
// Windows' MAX_PATH limit, which a process cannot count on lifting otherwise (that needs both a
// manifest and a system setting).
bool TooLongAsAPlainName(std::u16string_view name, std::size_t longest);

// The Linux path of `name` (full or relative), in UTF-8.
std::string LinuxPathOf(std::u16string_view name);
// The full Windows path of `path`, a Linux path (full or relative) in UTF-8.
std::u16string WindowsPathOf(const std::string& path);

}  // namespace pe
