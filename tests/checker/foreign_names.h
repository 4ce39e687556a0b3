#pragma once

#include <utility>

// Folder and program names in Latin-1, Cyrillic and Japanese letters, as players' folders and
// programs may be named.
inline constexpr std::pair<const char8_t*, const char8_t*> ForeignNames[] = {
    {u8"Zo\u00EB", u8"Zo\u00EB.exe"},
    {u8"\u0418\u0433\u0440\u0430", u8"\u0418\u0433\u0440\u0430.exe"},
    {u8"\u30B2\u30FC\u30E0", u8"\u30B2\u30FC\u30E0.exe"},
};
