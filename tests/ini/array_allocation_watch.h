#pragma once

#include <cstddef>
#include <functional>

// Every array a test program that links array_allocation_watch.cpp asks for goes through its
// replaced operator new[]: a test can act on the next block of a chosen size asked for without
// throwing, before it is handed out, as the settings file reader asks for the file's text.
namespace array_allocation_watch {

// Runs `action` on the next such block of `size` bytes, once; an empty action watches none.
void on_next(std::size_t size, std::function<void(char*)> action);

}  // namespace array_allocation_watch
