#pragma once

#include <cstddef>
#include <cstdint>

// What the host lets the plug-in do to page protections, for the scenario verbs `protect` and
// `refuse-protect`: pages of the game's code the host makes read-execute, as a game whose code
// is not writable has them, and protection changes the host refuses, as a process whose policy
// forbids writable code does. One implementation per host: the substitute host's own loader
// (Linux: the host's mprotect, which the plug-in's calls reach) and the PE host's stand-ins.

// Makes the pages holding `length` bytes at `start` read-execute, whatever is refused.
void ProtectReadExecute(std::uintptr_t start, std::size_t length);

// Refuses every protection change the plug-in asks for from now on.
void RefuseProtectionChanges();

// Gives the pages made read-execute their write access back and refuses nothing any more.
void ResetProtection();
