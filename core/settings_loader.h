#pragma once

namespace core {

// The settings loader: reads "velmorant.ini" from the current directory and overwrites both
// settings from its section "MAIN", keys "ShakeIntensity" and "RequiredSpeed". Whatever is
// missing or not a number gives 0.0. Runs after each pass of the host's settings call site.
void LoadSettings();

}  // namespace core
