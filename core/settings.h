#pragma once

namespace core {

// The user's two settings, 0.0 until the host first passes its settings call site. Written
// only by the settings loader and read only by the tick handler, both inside the host's calls.

// Multiplies the vehicle's speed into the strength of the camera shake.
extern float ShakeIntensity;
// The camera shakes only while the vehicle is faster than this.
extern float RequiredSpeed;

}  // namespace core
