#pragma once

namespace core {

// The tick handler: when the player's vehicle is of a kind that shakes and is faster than
// RequiredSpeed, asks the host camera to shake with the vehicle's speed times ShakeIntensity.
// Runs after each pass of the host's tick call site; allocates nothing.
void ShakeCameraBySpeed();

}  // namespace core
