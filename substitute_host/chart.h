#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Writes an SVG chart of each tick's speed and shake strength that reads on its own: a title,
// a legend, a tick axis and a scale for each, the speed threshold as a dashed line, and shaded
// spans of ticks without a vehicle or in a kind that never shakes. Values that are not finite
// are drawn as 0. Returns whether the file could be written.
bool WriteChart(const std::string& path, const std::vector<TickRecord>& ticks, float threshold);
