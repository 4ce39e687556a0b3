#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Writes an SVG chart of each tick's speed and shake strength, with the speed threshold as a
// dashed line. Returns whether the file could be written.
bool WriteChart(const std::string& path, const std::vector<TickRecord>& ticks, float threshold);
