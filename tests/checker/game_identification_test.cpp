/*
 * Checks IdentifyGameFile on PE32 programs that Pe32Writer lays out, or that the tests patch byte
 * by byte, written as game.exe in the scratch folder. Each test sets the writer's sections,
 * machine, width, library flag or image base, writes the file and compares the kind, build and
 * base found. Builds come from the gameBuilds table, whose rows each give a signature word and its
 * address; GameOfBuild puts one row's word in place. The byte offsets patched below follow the
 * writer's layout, with the PE header at 0x80 and the first section header at 0x178.
 */
#include "checker/game_identification.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pe_image/pe32_writer.h"
#include "substitute_host/game_builds.h"
#include "support/scratch_folder.h"

namespace checker {
namespace {

using Kind = GameIdentification::Kind;

class GameIdentificationTest : public ScratchFolderTest {
protected:
    // When GameBuildRow finds no row, no word is put and the file carries no build's signature.
    static Pe32Writer GameOfBuild(std::uint32_t build) {
        Pe32Writer game;
        if (const GameBuild* row = GameBuildRow(build)) {
            game.putWord(row->signature.address, row->signature.word);
        }
        return game;
    }
};

TEST_F(GameIdentificationTest, EachBuildIsToldFromItsFileWhateverTheImageBase) {
    // Build 0 is included, so a program with no signature must still be Identified, with build 0.
    std::vector<std::uint32_t> builds{0};
    for (const GameBuild& row : gameBuilds) {
        builds.push_back(row.build);
    }
    for (const std::uint32_t base : {0x00400000u, 0x01000000u, 0x00300000u, 0x10000u}) {
        for (const std::uint32_t build : builds) {
            SCOPED_TRACE("build " + std::to_string(build) + " at base " + std::to_string(base));
            Pe32Writer game = GameOfBuild(build);
            // The base is changed after the word was put, so the word keeps its place in the image
            // while its address under the new base moves. The base found must be the one set.
            game.imageBase = base;
            game.write("game.exe");
            const GameIdentification found = IdentifyGameFile("game.exe");
            EXPECT_EQ(found.kind, Kind::Identified);
            EXPECT_EQ(found.build, build);
            EXPECT_EQ(found.imageBase, base);
        }
    }
}

TEST_F(GameIdentificationTest, SignatureWordsAreReadWhereTheLoadedImageHoldsThem) {
    struct Case {
        std::string name;
        std::vector<Pe32Section> sections;
        std::uint32_t build;
    };
    const Case cases[] = {
        // Both 1011's and 3200's words present: the first row wins.
        {"first matching row wins",
         {{".rdata", 0x00424000, 0x1400, 0x1400, false},
          {".data", 0x00458000, 0x1000, 0xE00, false}},
         1011},
        // The words lie in the file but the section ends before them in the loaded image.
        {"beyond the section's loaded size",
         {{".rdata", 0x00424000, 0x500, 0x1400, false}, {".data", 0x00458000, 0xC00, 0xE00, false}},
         0},
        // A section that is smaller in the file than loaded: the rest is zeros, no words.
        {"beyond the section's file data",
         {{".rdata", 0x00424000, 0x1400, 0x400, false},
          {".data", 0x00458000, 0x1000, 0x200, false}},
         0},
        {"no section there", {{".text", 0x00001000, 0x1000, 0x200, true}}, 0},
        // Some linkers leave a section's loaded size 0: it then spans its file data.
        {"sections whose loaded size is 0",
         {{".rdata", 0x00424000, 0, 0x1400, false}, {".data", 0x00458000, 0, 0xE00, false}},
         1011},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer game;
        game.sections = c.sections;
        // Taking base 0x00400000, the first word lies 0x5BC into .rdata at RVA 0x424000 and the
        // second 0xD51 into .data at RVA 0x458000. Loaded sizes of 0x500 and 0xC00 end the
        // sections before their words, as do file sizes of 0x400 and 0x200. With loaded size 0 the
        // sections span 0x1400 and 0xE00 of file data and hold both words.
        game.putWord(0x008245BC, 0x000094BF);
        game.putWord(0x00858D51, 0x3539F633);
        game.write("game.exe");
        const GameIdentification found = IdentifyGameFile("game.exe");
        // Every case is Identified: finding no word gives build 0, not another kind.
        EXPECT_EQ(found.kind, Kind::Identified);
        EXPECT_EQ(found.build, c.build);
    }
}

TEST_F(GameIdentificationTest, CodeMadeOnlyAtRunTimeIsCalledPackedNotUnknown) {
    struct Case {
        std::string name;
        std::vector<Pe32Section> sections;
        Kind kind;
    };
    const Case cases[] = {
        {"code section without file data",
         {{"UPX0", 0x00001000, 0x460000, 0, true}, {"UPX1", 0x00461000, 0x1000, 0x400, true}},
         Kind::Packed},
        {"a packer's section names",
         {{".text", 0x00001000, 0x1000, 0x200, true}, {".aspack", 0x2000, 0x1000, 0x200, true}},
         Kind::Packed},
        // Uninitialised data is no sign of packing.
        {"data without file data",
         {{".text", 0x00001000, 0x1000, 0x200, true}, {".bss", 0x00424000, 0x40000, 0, false}},
         Kind::Identified},
    };
    // The UPX0 case's code section loads 0x460000 bytes from none in the file; the .aspack case
    // has file data and is Packed by its name alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer game;
        game.sections = c.sections;
        game.write("game.exe");
        const GameIdentification found = IdentifyGameFile("game.exe");
        EXPECT_EQ(found.kind, c.kind);
        // No case puts a signature word, so even the Identified case names build 0.
        EXPECT_EQ(found.build, 0u);
    }
}

TEST_F(GameIdentificationTest, EitherCodeFlagMakesASectionCode) {
    // Section flags: contains code, executable, contains initialised data, readable.
    constexpr std::uint32_t CodeContents = 0x00000020, Executable = 0x20000000;
    constexpr std::uint32_t Data = 0x00000040, Readable = 0x40000000;
    // Section headers are 40 bytes and their flags are the last field, 36 bytes in. 0x178 is 0x80
    // for the PE header, plus 24 for the signature and file header, plus 224 for a PE32 optional
    // header.
    constexpr std::size_t FirstSectionFlagsAt = 0x178 + 36;
    struct Case {
        std::string name;
        std::uint32_t flags;
        Kind kind;
    };
    const Case cases[] = {
        {"code contents, not marked executable", CodeContents | Readable, Kind::Packed},
        {"marked executable, no code contents", Executable | Readable, Kind::Packed},
        {"data", Data | Readable, Kind::Identified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer game;
        // One section over every signature place, with no file data: made at run time.
        game.sections = {{"code", 0x00001000, 0x00460000, 0, true}};
        // The flags the writer gave the section are overwritten in the bytes, low byte first, so
        // only each case's flags decide.
        std::vector<std::uint8_t> bytes = game.bytes();
        for (std::size_t i = 0; i < 4; ++i) {
            bytes.at(FirstSectionFlagsAt + i) = static_cast<std::uint8_t>(c.flags >> (8 * i));
        }
        Pe32Writer::write("game.exe", bytes);
        const GameIdentification found = IdentifyGameFile("game.exe");
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.build, 0u);
    }
}

TEST_F(GameIdentificationTest, AsManySectionsAsTheLoaderAcceptsAreNoDamage) {
    // The Windows loader accepts up to 96 sections, so 96 must be read as a good file and 97 as
    // Damaged.
    for (const std::uint32_t count : {96u, 97u}) {
        SCOPED_TRACE(std::to_string(count) + " sections");
        // A table this long makes the headers cover .text at RVA 0x1000: a build told by its data.
        Pe32Writer game = GameOfBuild(1011);
        while (game.sections.size() < count) {
            const auto rva = static_cast<std::uint32_t>(0x00500000 + game.sections.size() * 0x1000);
            // The added sections are uninitialised data at new RVAs from 0x00500000 up, which the
            // packing test shows is no sign of packing. With 96 of them the table ends at 0x178 +
            // 96 * 40 = 0x1078, past RVA 0x1000.
            game.sections.push_back({".bss", rva, 0x1000, 0, false});
        }
        game.write("game.exe");
        const GameIdentification found = IdentifyGameFile("game.exe");
        if (count == 96) {
            EXPECT_EQ(found.kind, Kind::Identified);
            EXPECT_EQ(found.build, 1011u);
        } else {
            EXPECT_EQ(found.kind, Kind::Damaged);
            EXPECT_EQ(found.build, 0u);
        }
    }
}

TEST_F(GameIdentificationTest, ExecutablesThePlugInCannotLoadIntoAreSaidSo) {
    struct Case {
        std::string name;
        std::uint16_t machine;
        bool wide, library;
        Kind kind;
    };
    const Case cases[] = {
        {"64-bit program", 0x8664, true, false, Kind::NotX86},
        // The optional header's kind decides the width, not the machine field.
        {"64-bit image whose machine field says x86", 0x014C, true, false, Kind::NotX86},
        {"ARM program", 0x01C4, false, false, Kind::NotX86},
        {"a DLL", 0x014C, false, true, Kind::Library},
    };
    // 0x8664, 0x014C and 0x01C4 are the PE machine values for x64, x86 and ARM Thumb-2; wide asks
    // for the 64-bit optional header and library for the DLL flag.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer game = GameOfBuild(1001);
        game.machine = c.machine;
        game.wide = c.wide;
        game.library = c.library;
        game.write("game.exe");
        const GameIdentification found = IdentifyGameFile("game.exe");
        EXPECT_EQ(found.kind, c.kind);
    }
}

TEST_F(GameIdentificationTest, BadFilesGetOneReasonAndNoBuild) {
    std::vector<std::uint8_t> hostileOffset = GameOfBuild(1001).bytes();
    // PE header offset 0xFFFFFFFF lies far past the end, so the file is read as an MS-DOS program
    // with no PE header.
    hostileOffset[0x3C] = hostileOffset[0x3D] = hostileOffset[0x3E] = hostileOffset[0x3F] = 0xFF;
    std::vector<std::uint8_t> manySections = GameOfBuild(1001).bytes();
    // Section count 0xFFFF, in the file header 6 bytes after the PE signature at 0x80.
    manySections[0x86] = 0xFF;
    manySections[0x87] = 0xFF;
    std::vector<std::uint8_t> hugeSection = GameOfBuild(1001).bytes();
    // Both fields at 0xFFFFFFFF make their sum pass 32 bits, and the file must still be called
    // Damaged.
    for (std::size_t at = 0x178 + 16; at < 0x178 + 24; ++at) {
        hugeSection[at] = 0xFF;  // raw size and offset of .text
    }
    // Headers said to run past the file's end, over the place of build 1001's word, while
    // 1011's word lies in section data the file holds: a later row's match names no build.
    Pe32Writer shortHeaders = GameOfBuild(1011);
    shortHeaders.sections = {{".rdata", 0x00424000, 0x1000, 0x600, false}};
    std::vector<std::uint8_t> headersPastTheEnd = shortHeaders.bytes();
    // The file must be shorter than 0x1000, so the headers size set below surely runs past its
    // end.
    ASSERT_LT(headersPastTheEnd.size(), 0x1000u);
    headersPastTheEnd[0x80 + 24 + 61] = 0x20;  // headers size 0x2000
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Kind kind;
    };
    const Case cases[] = {
        {"empty file", {}, Kind::NotAProgram},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, Kind::NotAProgram},
        {"MZ alone", {'M', 'Z'}, Kind::Damaged},
        {"PE header offset past the end: an MS-DOS program", hostileOffset, Kind::NotAProgram},
        {"too many sections", manySections, Kind::Damaged},
        {"section data past the end", hugeSection, Kind::Damaged},
        {"headers past the end", headersPastTheEnd, Kind::Damaged},
    };
    // An empty file and plain text are NotAProgram, but MZ alone starts a program and is Damaged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer::write("game.exe", c.bytes);
        const GameIdentification found = IdentifyGameFile("game.exe");
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.build, 0u);
    }
    // A missing file and a folder with a program's name both end in Unreadable, not in a reading
    // of contents.
    std::filesystem::create_directory("folder.exe");
    for (const std::string name : {"missing.exe", "folder.exe"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IdentifyGameFile(name).kind, Kind::Unreadable);
    }
}

TEST_F(GameIdentificationTest, AFileCutAnywhereIsDamagedOrNotAProgram) {
    const std::vector<std::uint8_t> whole = GameOfBuild(1002).bytes();
    // Lengths go one byte at a time up to 0x400, where the headers lie, then every 0x40 bytes,
    // stopping short of the whole file.
    for (std::size_t length = 0; length < whole.size(); length += length < 0x400 ? 1 : 0x40) {
        SCOPED_TRACE(length);
        Pe32Writer::write("game.exe", {whole.begin(), whole.begin() + length});
        const GameIdentification found = IdentifyGameFile("game.exe");
        // Cut between the MS-DOS header and where it says the PE header starts, it is as much
        // an MS-DOS program as any.
        const bool damaged = length >= 2 && (length < 0x40 || length > 0x80);
        // Length 1 has no MZ, and length 0x80 ends just where the PE header would start, so both
        // are NotAProgram; lengths 0x30 and 0x81 are Damaged.
        ASSERT_EQ(found.kind, damaged ? Kind::Damaged : Kind::NotAProgram);
    }
}

}  // namespace
}  // namespace checker
