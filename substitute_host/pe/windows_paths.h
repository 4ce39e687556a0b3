#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows paths over the Linux file system, as Wine shows it: the drive Z: is the Linux root,
// so "Z:\games\The Game" is "/games/The Game", and the process's current folder is the host's.
namespace pe {

// The current folder as Windows names it: "Z:\games\The Game", "Z:\" for the root.
std::u16string CurrentWindowsFolder();

// `name` from the root, as GetFullPathNameW makes it: from the current folder (or its drive's
// root, for a name that starts with a separator), either slash a backslash, runs of separators
// one, "." and ".." parts taken out, a separator at the end kept. Nothing for an empty name.
// Another drive than Z:, and the "\\?\" and network forms, stop the run.
std::optional<std::u16string> FullWindowsPath(std::u16string_view name);

// The Linux path of `name` (full or relative), in UTF-8.
std::string LinuxPathOf(std::u16string_view name);
// The full Windows path of `path`, a Linux path (full or relative) in UTF-8.
std::u16string WindowsPathOf(const std::string& path);

}  // namespace pe
