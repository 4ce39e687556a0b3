#pragma once

#include <string_view>

namespace checker {

// Where the report goes and where the player answers it: the console, or a test's own.
class PlayerConsole {
public:
    // Shows `text`, UTF-8 whole lines.
    virtual void write(std::string_view text) = 0;
    // Returns once the player has pressed Enter, or once there is nothing more to read.
    virtual void waitForEnter() = 0;

protected:
    ~PlayerConsole() = default;
};

}  // namespace checker
