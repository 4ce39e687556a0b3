#pragma once

#include <string>

// Byte-level text rules shared by the INI tables and the line parser. Text is never decoded:
// every byte of 0x80 and above passes through unchanged, and no locale is consulted.

// True for the six whitespace bytes of the format: space, tab, LF, CR, form feed, vertical tab.
inline bool isIniSpace(unsigned char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Removes whitespace bytes from the end, then from the start, of `text`, in place.
void trim(std::string& text);

// Trims `name` in place and lowers its ASCII capitals 'A'..'Z'; no other byte changes.
void foldKey(std::string& name);

// Replaces, in place, every occurrence of `from` in `text` by `to`, scanning left to right and
// never searching inserted text again. An empty `from` leaves `text` unchanged.
void replaceAll(std::string& text, const std::string& from, const std::string& to);
