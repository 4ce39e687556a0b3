#pragma once

#include <cstdint>

// A page of memory that no file is mapped to, writable and executable, within reach of a
// 32-bit displacement from the game's image: where a program that patches the game at run time
// puts the code its patches lead to.
std::uintptr_t PageOutsideModules();
