#include "core/settings.h"

namespace core {

float ShakeIntensity = 0.0f;
float RequiredSpeed = 0.0f;

}  // namespace core
