#include "core/settings.h"

float ShakeIntensity = 0.0f;
float RequiredSpeed = 0.0f;
