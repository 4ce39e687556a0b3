#pragma once

#include <string>

// Addresses to bind imports the stand-ins know of but do not model: whatever uses one stops
// the run with a message naming it, rather than getting a silent answer.
namespace pe {

// A routine that, when called, stops the run naming `import` ("KERNEL32.dll!Sleep").
void* StoppingRoutine(const std::string& import);
// A variable on a page of its own that no one may touch: reading or writing it stops the run
// naming `import`.
void* StoppingVariable(const std::string& import);

}  // namespace pe
