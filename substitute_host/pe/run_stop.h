#pragma once

#include <string>

namespace pe {

// Ends the PE host at once with one line on standard error ("pe host: " and `what`) and exit
// status 1: for a DLL the host refuses, and for a call it does not model. What the scenario
// printed so far is flushed first.
[[noreturn]] void StopRun(const std::string& what);

}  // namespace pe
