#pragma once

#include <optional>
#include <string>

// The player's checker, run as a child of this host while the host holds the game's state, so
// that it looks at a running game: what it printed, and how it ended.
struct CheckerChild {
    std::string output;
    std::optional<int> status;  // none when it did not end in time and was stopped
};

// Runs `program` on the game's folder `folder` (its one argument), in the current folder, its
// input empty; stops it after `seconds`.
CheckerChild RunCheckerChild(const std::string& program, const std::string& folder, int seconds);
