#pragma once

#include <cstdint>
#include <string>

#include "pe_image/byte_source.h"

namespace checker {

// Which build of the game an executable file is, told by the signature words the plug-in
// compares, read from where the loaded image would hold them.
struct GameIdentification {
    enum class Kind {
        Identified,   // `build` is the build, UnknownHostBuild when no signature matches
        Packed,       // code made only at run time: the build cannot be told from the file
        NotX86,       // a 64-bit program, or one for another processor: no 32-bit plug-in loads
        Library,      // a DLL, not a program
        NotAProgram,  // not a Windows program at all
        Damaged,      // a Windows program cut short, or with headers no loader accepts
        Unreadable,   // not a file, or one that cannot be opened
    };
    Kind kind = Kind::Unreadable;
    std::uint32_t build = 0;
    std::uint64_t imageBase = 0;
};

GameIdentification IdentifyGameFile(const std::string& path);

// The same for an executable's bytes, from wherever they come.
GameIdentification IdentifyGame(const pe::ByteSource& bytes);

}  // namespace checker
