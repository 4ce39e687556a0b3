#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

// What the checker needs of the system it runs on: where its output goes, whether its console
// window is its own, and names as the narrow file functions take them.

// Whether the console window belongs to this program alone, as when it was started from
// Explorer or had a file dropped on it: the window then closes as soon as the program ends.
bool ConsoleIsThisProgramsAlone();

// The stream for the report, whose UTF-8 text a console shows as written, every script
// included; redirected, it gets the UTF-8 bytes.
std::ostream& PlayerOutput();

// `name` as the narrow file functions take it (the system's code page on Windows, the bytes
// themselves elsewhere); nothing when that code page cannot spell it.
std::optional<std::string> NarrowFileName(const std::filesystem::path& name);
