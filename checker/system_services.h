#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker/player_console.h"

namespace checker {

// What the checker needs of the system it runs on: its console, and files and folders by name.
// Names are the checker's text: UTF-8 on Windows, converted to and from the system's UTF-16
// at each call, so that any name arrives whole; elsewhere the bytes the system uses.

#if defined(_WIN32)
using NativeCharacter = wchar_t;
#else
using NativeCharacter = char;
#endif

// A name or argument as the system hands it over, in the checker's text.
std::string CheckerText(const NativeCharacter* text);

// Whether the console window belongs to this program alone, as when it was started from
// Explorer or had a file dropped on it: the window then closes as soon as the program ends.
bool ConsoleIsThisProgramsAlone();

// Standard output and input. A console shows the report's UTF-8 text as written, every script
// included; redirected, the output gets the UTF-8 bytes.
PlayerConsole& StandardConsole();

enum class PathKind {
    Missing,  // nothing has the name
    File,     // a regular file
    Folder,
    Other,  // something else, or something that cannot be looked at
};
PathKind KindOfPath(const std::string& path);

// The names of the regular files (`kind` File) or of the folders (`kind` Folder) in `folder`,
// in no particular order; a folder's "." and ".." are none of them.
std::vector<std::string> NamesIn(const std::string& folder, PathKind kind);

// `name` inside `folder`.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The last part of `path`: the file's or folder's own name.
std::string FileNameOf(const std::string& path);

// The folder that holds `path`, "." when the path names none.
std::string FolderOf(const std::string& path);

// `path` from the root, without "." and ".." and without a separator at its end.
std::string FullPath(const std::string& path);

// The name the system's file functions take for `path`, which the report never shows: on
// Windows, for a path past MAX_PATH, the "\\?\" form of its full path; elsewhere the path.
std::string FileSystemName(const std::string& path);

std::optional<std::string> CurrentFolder();

// What to do when a running game is not the player's to read.
extern const char* const DeniedProcessAdvice;

// The system's id of this check's own process.
std::uint32_t ThisProcessId();
bool EnterFolder(const std::string& folder);

// `name` as the narrow file functions take it (the system's code page on Windows, the bytes
// themselves elsewhere); nothing when that code page cannot spell it.
std::optional<std::string> NarrowFileName(const std::string& name);

}  // namespace checker
