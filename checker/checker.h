#pragma once

#include <ostream>
#include <string>
#include <vector>

// velmorant-check: tells a player whether the plug-in will work in a game folder, and why not.
// `arguments` are the command line's, without the program name: none (the current folder is
// the game's), the game's executable, or the executable and the settings file. Prints a few
// plain lines to `out`; returns the exit status: 0 when the plug-in will work as the settings
// file says, 1 when it will stay inert or a warning was printed, 2 on a usage error.
int RunChecker(const std::vector<std::string>& arguments, std::ostream& out);
