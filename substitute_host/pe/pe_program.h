#pragma once

#include <string>
#include <vector>

#include "pe/loaded_image.h"

namespace pe {

// A PE32 program for i386 loaded as Windows starts one: checked, mapped at its preferred base
// (relocated when that is taken), its imports bound, its pages protected; run, it gets its TLS
// callbacks and its entry point, and ends the process through its C runtime's exit.
class PeProgram {
public:
    // A program the host refuses (see ImageRefused) stops the run with one line naming the file.
    explicit PeProgram(const std::string& path);
    PeProgram(const PeProgram&) = delete;
    PeProgram& operator=(const PeProgram&) = delete;

    // Runs the program to its end: the process ends with its exit status.
    [[noreturn]] void run();

private:
    LoadedImage loaded;
};

// Runs the program at `path` to its end with `arguments` after its own name (its Windows path),
// its command line made from them as a command prompt quotes them.
[[noreturn]] void RunProgram(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace pe
