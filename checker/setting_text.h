#pragma once

#include <string>

namespace checker {

// A setting's value as a player would write it: the shortest text that the plug-in reads back
// as the same float (of those as short, the closest to it), in plain or scientific notation,
// whichever is shorter; a whole number in plain notation shows its exact digits.
std::string SettingText(float value);

}  // namespace checker
