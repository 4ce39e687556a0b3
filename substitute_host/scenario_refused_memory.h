#pragma once

#include <string>
#include <vector>

#include "plugin_host.h"

// The scenario's refusals of the plug-in's allocations: `fail-alloc nth N`, `fail-alloc from N`,
// `fail-alloc off`, and the sweeps that refuse each allocation of a load, or every allocation
// from each point of a load or of a settings load on, in turn. `words` is the scenario's line,
// `fail-alloc` first; returns what the host saw.
std::string RefuseAllocations(PluginHost& host, const std::vector<std::string>& words);
