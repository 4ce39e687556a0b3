#pragma once

#include <cstdint>

// Which of the plug-in's allocations the host refuses, as a scenario asks. Only allocations
// made while the plug-in's code runs are counted: the host opens a PluginCode scope around
// each call into the plug-in, and the game's own routines close it again while they run.
// The allocator the plug-in uses (a replaced operator new, the PE host's heap stand-in) asks
// RefuseThisAllocation once per allocation.
namespace refusal {

// The Nth counted allocation from now on is refused, and no other.
void RefuseNth(std::uint64_t n);
// Every counted allocation from the Nth from now on is refused.
void RefuseFrom(std::uint64_t n);
// Every allocation is granted again.
void RefuseNone();

// How many allocations have been refused since the program started.
std::uint64_t Refused();

// Counts a plug-in allocation, if the plug-in's code runs, and answers whether to refuse it.
bool RefuseThisAllocation();

// While it lives, the allocations the calling thread makes are the plug-in's (`counted`) or
// the host's own.
class PluginCode {
public:
    explicit PluginCode(bool counted = true);
    ~PluginCode();
    PluginCode(const PluginCode&) = delete;
    PluginCode& operator=(const PluginCode&) = delete;

private:
    bool outer;
};

}  // namespace refusal
