#pragma once

#include <string>

#include "ini/ini_bytes.h"

namespace ini {

// The byte rules of ini_bytes.h on owned strings, for the INI tables and the line parser.

// Removes whitespace bytes from the end, then from the start, of `text`, in place.
void trim(std::string& text);

// Trims `name` in place and lowers its ASCII capitals 'A'..'Z'; no other byte changes.
void foldKey(std::string& name);

// Replaces, in place, every occurrence of `from` in `text` by `to`, scanning left to right and
// never searching inserted text again. An empty `from` leaves `text` unchanged.
void replaceAll(std::string& text, const std::string& from, const std::string& to);

}  // namespace ini
