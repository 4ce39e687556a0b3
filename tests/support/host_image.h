#pragma once

#include "support/test_image.h"

// The image that a test program presents as its host: the host image lookup is linked to point
// at it. It is laid out on first use.
test_image& host_image();

// How often the host image's base was looked up.
int main_image_base_calls();
