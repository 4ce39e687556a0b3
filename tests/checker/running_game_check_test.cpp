/*
 * Tests ReadGameMemory, HookingCopy and IsTheGame against GameMemoryImage, a process memory in
 * which each test lists modules and writes bytes at chosen addresses. A test lists the game's
 * program as a module and may write a build's signature words into its image. It then maps copies
 * of the plug-in library built as ELF or PE images, plus an unrelated library, and writes calls at
 * the tick and init sites. ReadGameMemory must report the build, the modules whose mark makes them
 * copies, and where each site leads. In these cases HookingCopy names a copy only when both sites
 * lead into it. IsTheGame judges a RunningGame summary.
 */
#include "checker/running_game_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pe_image/memory_bytes.h"
#include "pe_image/pe32_writer.h"
#include "pe_image/pe_image.h"

namespace checker {
namespace {

// A process's memory as the test lays it out: the files mapped into it, and bytes at chosen
// addresses; anything else cannot be read.
class GameMemoryImage final : public ProcessMemory {
public:
    // Returned as it is by modules(); an entry with no bytes put at its base is listed but cannot
    // be read.
    std::vector<LoadedModule> mapped;
    // Regions keyed by start address and never merged, so a read succeeds only if it falls within
    // one region.
    std::map<std::uintptr_t, std::vector<std::uint8_t>> bytes;

    std::vector<LoadedModule> modules() const override { return mapped; }
    bool read(std::uintptr_t address, void* into, std::size_t length) const override {
        // upper_bound gives the first region starting after address; the one before it is the only
        // one that can hold it.
        auto region = bytes.upper_bound(address);
        if (region == bytes.begin()) {
            return false;
        }
        --region;
        const std::uintptr_t offset = address - region->first;
        // offset is tested first so size - offset cannot wrap. A 4-byte region at 0x1000 read at
        // 0x1002 for 3 bytes has offset 2 and 3 > 2, so the read fails, as does any read running
        // on into the next region.
        if (offset > region->second.size() || length > region->second.size() - offset) {
            return false;
        }
        std::memcpy(into, region->second.data() + offset, length);
        return true;
    }

    void put(std::uintptr_t address, std::vector<std::uint8_t> data) {
        // Replaces a region with the same start; a region put inside another shadows the rest of
        // it, since reads from its start on look only at the later region.
        bytes[address] = std::move(data);
    }
    void putModule(const std::string& path, std::uintptr_t base, std::vector<std::uint8_t> image) {
        // The listed size is the image's byte count, so the module's range matches exactly the
        // bytes that can be read.
        mapped.push_back({path, base, image.size()});
        put(base, std::move(image));
    }
};

// The Linux library's image as far as its mark goes (only the Linux checker looks for it): an ELF
// header, a loaded segment and a note segment holding the note "Velmorant".
std::vector<std::uint8_t> LinuxLibraryInMemory(const char* noteName = "Velmorant") {
    std::vector<std::uint8_t> image(0x1000);
    // Writes value little-endian in its low size bytes at offset at.
    const auto put = [&](std::size_t at, std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    std::memcpy(image.data(),
                "\x7F"
                "ELF\x02\x01\x01",
                7);
    put(32, 64, 8);  // program headers right after the ELF header
    put(54, 56, 2);
    put(56, 2, 2);
    put(64, 1, 4);  // loaded from address 0
    put(64 + 40, image.size(), 8);
    put(120, 4, 4);  // the notes at 0x200
    put(120 + 16, 0x200, 8);
    put(120 + 40, 28, 8);
    put(0x200, 10, 4);
    put(0x204, 4, 4);
    put(0x208, 1, 4);
    // Ten bytes are copied, the nine letters and the terminating zero, so any name passed here
    // must have nine characters.
    std::memcpy(image.data() + 0x20C, noteName, 10);
    return image;
}

// A Windows library as the system maps it: headers, then each section at its place. The
// writer's image spans several MiB.
std::vector<std::uint8_t> WindowsLibraryInMemory(const std::string& productName) {
    Pe32Writer library;
    library.library = true;
    // Version 1.2.3 and the product name form the mark read back from the copy; the product name,
    // not the file name, decides whether a module is a copy.
    library.putVersion(1, 2, 3, productName);
    const std::vector<std::uint8_t> file = library.bytes();
    const pe::MemoryBytes fileBytes(file);
    const auto parsed = pe::ParsePeImage(fileBytes);
    // std::get throws if parsing gave anything but a PeImage, which fails the test.
    const pe::PeImage& headers = std::get<pe::PeImage>(parsed);
    // Headers go first, then each section's raw data at its virtual address; bytes past a
    // section's raw data stay zero.
    std::vector<std::uint8_t> image(headers.imageSize);
    std::copy_n(file.begin(), headers.headersSize, image.begin());
    for (const pe::PeSection& section : headers.sections) {
        std::copy_n(file.begin() + section.rawOffset, section.rawSize,
                    image.begin() + section.virtualAddress);
    }
    return image;
}

// The library as this platform's substitute host loads it.
#if defined(_WIN32)
const std::string LiveCopyPath = "/games/racer/velmorant.dll";
std::vector<std::uint8_t> LibraryInMemory() {
    return WindowsLibraryInMemory("Velmorant");
}
#else
// Where the tests map this platform's library; its file name is the one turned into "first" when
// copies are compared.
const std::string LiveCopyPath = "/games/racer/libvelmorant.so";
std::vector<std::uint8_t> LibraryInMemory() {
    return LinuxLibraryInMemory();
}
#endif

std::vector<std::uint8_t> CallBytes(std::uintptr_t from, std::uintptr_t to,
                                    std::uint8_t opcode = 0xE8) {
    // The 32-bit displacement counts from the end of the 5-byte instruction: from 0x0053C077 to
    // 0x10000000 it is 0x10000000 - 0x0053C07C = 0x0FAC3F84, stored as 84 3F AC 0F. Unsigned
    // wraparound also encodes backward targets.
    const auto displacement = static_cast<std::uint32_t>(to - (from + 5));
    std::vector<std::uint8_t> call{opcode};
    for (int i = 0; i < 4; ++i) {
        call.push_back(static_cast<std::uint8_t>(displacement >> (8 * i)));
    }
    return call;
}

// Module bases are 16 MiB apart and above any game image here; LiveNoFile lies in no module. The
// two site addresses are given for an image at 0x00400000 and move with it.
constexpr std::uintptr_t LiveFirstCopy = 0x10000000;
constexpr std::uintptr_t LiveSecondCopy = 0x11000000;
constexpr std::uintptr_t LiveOtherLibrary = 0x12000000;
constexpr std::uintptr_t LiveNoFile = 0x20000000;
constexpr std::uint32_t LiveTickSite = 0x0053C077;
constexpr std::uint32_t LiveInitSite = 0x00748CFB;
const std::string LiveGameProgram = "/games/racer/game.exe";

using Lead = SiteLead::Kind;

struct LiveExpected {
    std::uint32_t build;
    std::vector<std::string> copies;  // names; "first" for this platform's library
    std::vector<Lead> sites;
    // Index into copies of the copy HookingCopy names, or none.
    std::optional<std::size_t> hooking;
};

TEST(RunningGameCheckTest, TheGamesMemoryTellsBuildCopiesAndWhereEachSiteLeads) {
    struct Case {
        std::string name;
        std::uintptr_t base;                 // of the game's image
        std::optional<std::uint32_t> build;  // whose signature the image holds
        bool secondCopy;
        std::uintptr_t tickTarget, initTarget;  // 0: the game's own routine
        LiveExpected expected;
    };
    const Case cases[] = {
        {"loaded and hooked",
         0x00400000,
         1001,
         false,
         LiveFirstCopy,
         LiveFirstCopy,
         {1001, {"first"}, {Lead::Velmorant, Lead::Velmorant}, 0}},
        {"the image moved, the places with it",
         0x01000000,
         1002,
         false,
         LiveFirstCopy,
         LiveFirstCopy,
         {1002, {"first"}, {Lead::Velmorant, Lead::Velmorant}, 0}},
        {"without the plug-in",
         0x00400000,
         1001,
         false,
         0,
         0,
         {1001, {}, {Lead::GamesOwnCall, Lead::GamesOwnCall}, std::nullopt}},
        {"a second copy, inert",
         0x00400000,
         1001,
         true,
         LiveSecondCopy,
         LiveSecondCopy,
         {1001, {"first", "velmorant2.asi"}, {Lead::Velmorant, Lead::Velmorant}, 1}},
        {"loaded, nothing hooked",
         0x00400000,
         1001,
         false,
         0,
         0,
         {1001, {"first"}, {Lead::GamesOwnCall, Lead::GamesOwnCall}, std::nullopt}},
        {"an unknown build: no site is looked at",
         0x00400000,
         std::nullopt,
         false,
         LiveFirstCopy,
         LiveFirstCopy,
         {0, {"first"}, {}, std::nullopt}},
        {"a build the plug-in leaves alone",
         0x00400000,
         3200,
         false,
         0,
         0,
         {3200, {"first"}, {}, std::nullopt}},
        {"a site another patcher took after us",
         0x00400000,
         1001,
         false,
         LiveNoFile,
         LiveFirstCopy,
         {1001, {"first"}, {Lead::NoModule, Lead::Velmorant}, std::nullopt}},
        {"a site another library took",
         0x00400000,
         1001,
         false,
         LiveFirstCopy,
         LiveOtherLibrary + 0x40,
         {1001, {"first"}, {Lead::Velmorant, Lead::OtherModule}, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameMemoryImage memory;
        memory.mapped.push_back({LiveGameProgram, c.base, 0x00800000});
        // Moves an address given for base 0x00400000 to this case's base: with 0x01000000 the tick
        // site 0x0053C077 lands at 0x0113C077.
        const auto at = [&](std::uint32_t address) { return c.base + (address - 0x00400000); };
        if (c.build) {
            // Each signature row of the case's build has its word written at its address, in the
            // machine's byte order.
            for (const host::BuildSignature& row : host::BuildSignatures) {
                if (row.build == *c.build) {
                    std::vector<std::uint8_t> word(4);
                    std::memcpy(word.data(), &row.word, 4);
                    memory.put(at(row.address), word);
                }
            }
        }
        // Only the case of that name leaves the plug-in's library unmapped.
        const bool loaded = c.name != "without the plug-in";
        if (loaded) {
            memory.putModule(LiveCopyPath, LiveFirstCopy, LibraryInMemory());
        }
        if (c.secondCopy) {
            memory.putModule("/games/racer/plugins/velmorant2.asi", LiveSecondCopy,
                             WindowsLibraryInMemory("Velmorant"));
        }
        // other.asi is mapped in every case, so the copies found must exclude it by its mark.
        memory.putModule("/games/racer/other.asi", LiveOtherLibrary,
                         WindowsLibraryInMemory("Other"));
        // A site whose target is 0 calls a routine inside the game's own image, which must read as
        // GamesOwnCall.
        const std::uintptr_t gamesRoutine = at(0x00500000);
        memory.put(at(LiveTickSite),
                   CallBytes(at(LiveTickSite), c.tickTarget ? c.tickTarget : gamesRoutine));
        memory.put(at(LiveInitSite),
                   CallBytes(at(LiveInitSite), c.initTarget ? c.initTarget : gamesRoutine));

        const GameMemory found = ReadGameMemory(memory, LiveGameProgram);
        EXPECT_TRUE(found.programFound);
        EXPECT_EQ(found.build, c.expected.build);
        std::vector<std::string> copies;
        for (const LoadedCopy& copy : found.copies) {
            // Copies are compared by file name, with this platform's library name turned into
            // "first" so the cases hold on both platforms.
            copies.push_back(copy.module.path.substr(copy.module.path.rfind('/') + 1));
        }
        for (std::string& name : copies) {
            name = name == LiveCopyPath.substr(LiveCopyPath.rfind('/') + 1) ? "first" : name;
        }
        EXPECT_EQ(copies, c.expected.copies);
        std::vector<Lead> sites;
        for (const SiteLead& site : found.sites) {
            sites.push_back(site.kind);
        }
        EXPECT_EQ(sites, c.expected.sites);
        EXPECT_EQ(HookingCopy(found), c.expected.hooking);
        // A site's module is other.asi's path for OtherModule, the leading copy's path for
        // Velmorant, and empty for every other kind.
        for (const SiteLead& site : found.sites) {
            EXPECT_EQ(site.module, site.kind == Lead::OtherModule ? "/games/racer/other.asi"
                                   : site.kind == Lead::Velmorant
                                       ? found.copies.at(site.copy).module.path
                                       : "");
        }
    }
}

TEST(RunningGameCheckTest, ASiteThatIsNoCallOrCannotBeReadIsToldSo) {
    struct Case {
        std::string name;
        std::optional<std::vector<std::uint8_t>> tickBytes;
        Lead expected;
    };
    // A jump (0xE9) into the copy leads there as a call does; three bytes cannot hold the 5-byte
    // call, and an unwritten site cannot be read.
    const Case cases[] = {
        {"rewritten as something else", std::vector<std::uint8_t>{0x90, 0x90, 0x90, 0x90, 0x90},
         Lead::NotACall},
        {"a jump into the copy", CallBytes(0x0053C077, LiveFirstCopy, 0xE9), Lead::Velmorant},
        {"cut short", std::vector<std::uint8_t>{0xE8, 0, 0}, Lead::Unreadable},
        {"not mapped", std::nullopt, Lead::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameMemoryImage memory;
        memory.mapped.push_back({LiveGameProgram, 0x00400000, 0x00800000});
        // The build must read as 1001 from these four bytes of an image at 0x00400000; the init
        // site is never written, so the second site is always Unreadable.
        memory.put(0x00401000, {0x55, 0x8B, 0xEC, 0x53});
        memory.putModule(LiveCopyPath, LiveFirstCopy, LibraryInMemory());
        if (c.tickBytes) {
            memory.put(LiveTickSite, *c.tickBytes);
        }
        const GameMemory found = ReadGameMemory(memory, LiveGameProgram);
        ASSERT_EQ(found.build, 1001u);
        ASSERT_EQ(found.sites.size(), 2u);
        EXPECT_EQ(found.sites[0].kind, c.expected);
        EXPECT_EQ(found.sites[1].kind, Lead::Unreadable);
        // No case here has a hooking copy, not even the jump into the copy, because the init site
        // cannot be read.
        EXPECT_FALSE(HookingCopy(found));
    }
}

TEST(RunningGameCheckTest, OnlyImagesMarkedAsVelmorantsAreCopies) {
    // Resizing to 0x210 keeps only four bytes of the name stored at 0x20C. Besides this cut-off
    // note, the note named Velmorana and the Windows library whose product is Other are rejected
    // too, so only renamed.asi counts, whatever the file names say.
    std::vector<std::uint8_t> otherNote = LinuxLibraryInMemory("Velmorana");
    std::vector<std::uint8_t> cutShort = LinuxLibraryInMemory();
    cutShort.resize(0x210);
    GameMemoryImage memory;
    memory.mapped.push_back({LiveGameProgram, 0x00400000, 0x00800000});
    memory.putModule("/lib/libother.so", 0x10000000, otherNote);
    memory.putModule("/lib/libcut.so", 0x11000000, cutShort);
    memory.putModule("C:/Windows/other.dll", 0x12000000, WindowsLibraryInMemory("Other"));
    memory.putModule("/games/racer/renamed.asi", 0x13000000, WindowsLibraryInMemory("Velmorant"));
    // A module listed, its image nowhere to be read.
    memory.mapped.push_back({"/games/racer/gone.dll", 0x14000000, 0x1000});

    const GameMemory found = ReadGameMemory(memory, LiveGameProgram);
    ASSERT_EQ(found.copies.size(), 1u);
    EXPECT_EQ(found.copies[0].module.path, "/games/racer/renamed.asi");
    ASSERT_TRUE(found.copies[0].mark.version);
    // The version read is the 1.2.3 that WindowsLibraryInMemory writes.
    EXPECT_EQ(found.copies[0].mark.version->text(), "1.2.3");
}

TEST(RunningGameCheckTest, TheGamesImageIsTheModuleOfItsProgramOrElseTheFirst) {
    struct Case {
        std::string name;
        std::vector<std::string> modules;    // at 0x00400000, 0x01000000, ...
        std::optional<std::uintptr_t> base;  // of the image read as the game's
    };
    // The second case shows that a path differing only in letter case is taken as the program's
    // own.
    const Case cases[] = {
        {"its program, listed after a library", {"/lib/other.so", LiveGameProgram}, 0x01000000},
        {"its program under another spelling",
         {"/games/RACER/Game.exe", "/lib/other.so"},
         0x00400000},
        {"the first, when no module has its path",
         {"/games/racer/game.bin", "/lib/other.so"},
         0x00400000},
        {"no module at all", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameMemoryImage memory;
        std::uintptr_t base = 0x00400000;
        for (const std::string& path : c.modules) {
            memory.mapped.push_back({path, base, 0x00800000});
            // Modules are 0x00C00000 apart, so the second starts at 0x01000000, past the first's
            // 0x00800000 bytes.
            base += 0x00C00000;
        }
        if (c.base) {
            // The build bytes go only into the module expected to be read as the game, so reading
            // build 1001 shows that module was chosen.
            memory.put(*c.base + 0x1000, {0x55, 0x8B, 0xEC, 0x53});
        }
        const GameMemory found = ReadGameMemory(memory, LiveGameProgram);
        EXPECT_EQ(found.programFound, c.base.has_value());
        // With no module, no program is found and the build is host::UnknownHostBuild.
        EXPECT_EQ(found.build, c.base ? 1001u : host::UnknownHostBuild);
    }
}

// A launcher or a tool of the game's folder may run while the game does not: it is not the
// game when the folder's game program is a build and it shows neither a build nor Velmorant.
TEST(RunningGameCheckTest, AnotherProgramOfTheFolderIsNotTakenForTheGame) {
    using Access = ProcessView::Access;
    const std::string game = "/games/Racer/game.exe";
    const std::string launcher = "/games/Racer/launcher.exe";
    struct Case {
        const char* label;
        std::string program;
        Access access;
        std::uint32_t memoryBuild;
        bool velmorantLoaded;
        std::optional<std::uint32_t> fileBuild;
        bool isTheGame;
    };
    // Only the first case is not the game: a readable program that is not the folder's game
    // program, with no build and no copy in its memory, beside a game program that is a build.
    // Denied access, or a folder program that is no build, keeps it counted as the game.
    const Case cases[] = {
        {"a launcher, beside a build", launcher, Access::Readable, host::UnknownHostBuild, false,
         1001, false},
        {"the game's own program, its memory showing no build", game, Access::Readable,
         host::UnknownHostBuild, false, 1001, true},
        {"a program whose memory shows a build", launcher, Access::Readable, 1002, false, 1001,
         true},
        {"a program with Velmorant loaded", launcher, Access::Readable, host::UnknownHostBuild,
         true, 1001, true},
        {"a program that cannot be read", launcher, Access::Denied, host::UnknownHostBuild, false,
         1001, true},
        {"a launcher beside a program that is no build", launcher, Access::Readable,
         host::UnknownHostBuild, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunningGame running;
        running.program = c.program;
        running.access = c.access;
        running.memory.build = c.memoryBuild;
        if (c.velmorantLoaded) {
            // One default LoadedCopy makes copies non-empty, which marks Velmorant as loaded.
            running.memory.copies.push_back({});
        }
        EXPECT_EQ(IsTheGame(running, game, c.fileBuild), c.isTheGame);
    }
}

}  // namespace
}  // namespace checker
