#include "core/settings.h"

namespace core {

// Before the first load each setting holds what a missing key gives.
constinit float ShakeIntensity = SettingOf(ShakeIntensity).missing;
constinit float RequiredSpeed = SettingOf(RequiredSpeed).missing;

}  // namespace core
