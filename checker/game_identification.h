#pragma once

#include <cstdint>
#include <string>

#include "checker/byte_source.h"

// Which build of the game an executable file is, told by the signature words the plug-in
// compares, read from where the loaded image would hold them.
struct GameIdentification {
    enum class Kind {
        Identified,   // `build` is the build, UnknownHostBuild when no signature matches
        Packed,       // code made only at run time: the build cannot be told from the file
        NotLoadable,  // a valid executable the plug-in cannot be loaded into; see `problem`
        Unreadable,   // missing, unreadable, truncated or not an executable; see `problem`
    };
    Kind kind = Kind::Unreadable;
    std::uint32_t build = 0;
    std::uint64_t imageBase = 0;
    std::string problem;
};

GameIdentification IdentifyGameFile(const std::string& path);

// The same for an executable's bytes, from wherever they come.
GameIdentification IdentifyGame(const ByteSource& bytes);
