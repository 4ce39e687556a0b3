#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Writes an SVG chart of each tick's speed and shake strength that reads on its own: a title,
// a legend, a tick axis and a scale for each, each tick's speed threshold (RequiredSpeed in
// force) as a dashed line, and shaded spans of ticks without a vehicle or in a kind that never
// shakes. The speed line breaks where there is no vehicle or the speed is not finite; a
// strength that is not finite is drawn as 0. Returns whether the file could be written.
bool WriteChart(const std::string& path, const std::vector<TickRecord>& ticks);
