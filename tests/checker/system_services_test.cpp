/*
 * Tests the checker's path helpers and file-system services: splitting a path into file name and
 * folder and joining them back, telling files, folders and missing paths apart, listing a folder's
 * entries, reading a file's bytes, resolving full paths and changing the current folder. The path
 * test is a pure string check, with separate expectations per platform because only Windows treats
 * backslashes and drive letters specially. The other tests create relative paths and compare full
 * ones against `folder`, so they rely on ScratchFolderTest making its scratch folder current. They
 * loop over ForeignNames, pairs of folder and program names, so that every service is tried on
 * each pair.
 */
#include "checker/system_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/file_bytes.h"
#include "checker/foreign_names.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace checker {
namespace {

// Gives a path in the UTF-8 text the checker's functions return, so results compare as
// std::string; u8string is used because string() would give the native narrow encoding on Windows.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(PathPartsTest, NameAndFolderAreTakenApartAndPutTogether) {
    struct Case {
        std::string path, name, folder;
    };
    // Each case gives a path with its expected name and folder. A bare name has the folder ".",
    // and a doubled separator collapses ("games//game.exe" gives "games"). A root keeps its
    // separator ("/game.exe" gives "/"), and a trailing separator leaves an empty name. Outside
    // Windows a backslash is an ordinary character, so "games\\game.exe" is one name in ".".
    const Case cases[] = {
        {"game.exe", "game.exe", "."},
        {"games/game.exe", "game.exe", "games"},
        {"games//game.exe", "game.exe", "games"},
        {"/game.exe", "game.exe", "/"},
        {"/games/The Game/game.exe", "game.exe", "/games/The Game"},
        {"games/", "", "games"},
#if defined(_WIN32)
        {"C:\\Games\\game.exe", "game.exe", "C:\\Games"},
        {"C:\\game.exe", "game.exe", "C:\\"},
        {"C:game.exe", "game.exe", "C:"},
        {"games\\sub/game.exe", "game.exe", "games\\sub"},
        {"\\\\server\\share\\game.exe", "game.exe", "\\\\server\\share"},
#else
        {"games\\game.exe", "games\\game.exe", "."},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileNameOf(c.path), c.name);
        EXPECT_EQ(FolderOf(c.path), c.folder);
    }
    struct Join {
        std::string folder, name, path;
    };
#if defined(_WIN32)
    // Joining adds a separator only when the folder lacks one: "games\\" plus "a.exe" gives
    // "games\\a.exe". A bare drive "C:" stays drive-relative and gives "C:a.exe".
    const Join joins[] = {{"games", "a.exe", "games\\a.exe"},
                          {"games\\", "a.exe", "games\\a.exe"},
                          {"C:", "a.exe", "C:a.exe"},
                          {"C:\\", "a.exe", "C:\\a.exe"}};
#else
    const Join joins[] = {{"games", "a.exe", "games/a.exe"},
                          {"games/", "a.exe", "games/a.exe"},
                          {"/", "a.exe", "/a.exe"}};
#endif
    for (const Join& join : joins) {
        SCOPED_TRACE(join.folder);
        EXPECT_EQ(PathInFolder(join.folder, join.name), join.path);
        // Reading the name back from each joined path checks that joining and splitting agree.
        EXPECT_EQ(FileNameOf(join.path), join.name);
    }
}

class SystemServicesTest : public ScratchFolderTest {};

// Any name the system allows, in the checker's text; regular files told from folders.
TEST_F(SystemServicesTest, FilesAndFoldersOfAnyNameAreListedToldApartAndRead) {
    fs::create_directory("sub");
    writeFile("sub/plain.ini", "plain");
    // A folder with a program-like extension checks that kind and listing go by what an entry is,
    // not by its name.
    fs::create_directory("sub/folder.exe");
    std::vector<std::string> expected = {"plain.ini"};
    std::vector<std::string> expectedFolders = {"folder.exe"};
    for (const auto& [folderName, programName] : ForeignNames) {
        const std::string name(reinterpret_cast<const char*>(programName));
        SCOPED_TRACE(name);
        // Each program file holds its own name as content, so the read below can check both size
        // and bytes.
        writeFile(fs::path("sub") / fs::path(programName), name);
        fs::create_directory(fs::path("sub") / fs::path(folderName));
        expected.push_back(name);
        expectedFolders.emplace_back(reinterpret_cast<const char*>(folderName));

        const std::string path = PathInFolder("sub", name);
        EXPECT_EQ(KindOfPath(path), PathKind::File);
        EXPECT_EQ(KindOfPath(PathInFolder("sub", reinterpret_cast<const char*>(folderName))),
                  PathKind::Folder);
        const FileBytes bytes(path);
        ASSERT_TRUE(bytes.open());
        ASSERT_EQ(bytes.size(), name.size());
        std::string read(name.size(), '\0');
        // Reads the whole file from offset 0 into the string's buffer; the span covers exactly
        // name.size() bytes.
        ASSERT_TRUE(bytes.read(0, {reinterpret_cast<std::uint8_t*>(read.data()), read.size()}));
        EXPECT_EQ(read, name);
        std::array<std::uint8_t, 1> past{};
        // A one-byte read starting at the file's end must fail rather than succeed with nothing.
        EXPECT_FALSE(bytes.read(name.size(), past));
    }
    // Listing order is not checked, so both lists are sorted before comparing.
    std::vector<std::string> listed = NamesIn("sub", PathKind::File);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    std::vector<std::string> folders = NamesIn("sub", PathKind::Folder);
    std::sort(folders.begin(), folders.end());
    std::sort(expectedFolders.begin(), expectedFolders.end());
    EXPECT_EQ(folders, expectedFolders);

    EXPECT_EQ(KindOfPath("sub"), PathKind::Folder);
    EXPECT_EQ(KindOfPath("missing"), PathKind::Missing);
    EXPECT_EQ(KindOfPath(PathInFolder("sub", "missing.exe")), PathKind::Missing);
    EXPECT_EQ(KindOfPath(PathInFolder("missing", "missing.exe")), PathKind::Missing);
    // A path that runs through a regular file counts as Missing, not as an error.
    EXPECT_EQ(KindOfPath(PathInFolder("sub/plain.ini", "x")), PathKind::Missing);
    EXPECT_TRUE(NamesIn("missing", PathKind::File).empty());
    EXPECT_TRUE(NamesIn("missing", PathKind::Folder).empty());
    // FileBytes opens only regular files: a folder fails just like a missing path.
    EXPECT_FALSE(FileBytes("sub").open());
    EXPECT_FALSE(FileBytes("missing").open());
}

TEST_F(SystemServicesTest, FullPathsAndTheCurrentFolderKeepAnyName) {
    for (const auto& [folderName, programName] : ForeignNames) {
        const std::string name(reinterpret_cast<const char*>(folderName));
        SCOPED_TRACE(name);
        fs::create_directory(fs::path(folderName));
        // The expected full path is built with fs::path from `folder`, independently of FullPath.
        const std::string full = Utf8(folder / fs::path(folderName));
        // Each spelling must resolve to the same folder: a trailing separator, a "." step, a
        // leading "./" and a detour through ".." all drop out.
        for (const std::string& relative :
             {name, name + "/", name + "/.", "./" + name, name + "/../" + name}) {
            SCOPED_TRACE(relative);
            EXPECT_EQ(FullPath(relative), full);
        }
        EXPECT_EQ(FullPath(full), full);

        // ASSERT stops the test if entering fails, since every later check in the loop depends on
        // the current folder.
        ASSERT_TRUE(EnterFolder(name));
        EXPECT_EQ(CurrentFolder(), full);
        // Checking the standard library's view too shows the process really moved, not only what
        // CurrentFolder reports.
        EXPECT_EQ(Utf8(fs::current_path()), full);
        // Steps back out so the next name is created in the scratch folder.
        ASSERT_TRUE(EnterFolder(".."));
        EXPECT_EQ(CurrentFolder(), Utf8(folder));
    }
    // A failed EnterFolder must leave the current folder as it was.
    EXPECT_FALSE(EnterFolder("missing"));
    EXPECT_EQ(CurrentFolder(), Utf8(folder));
}

}  // namespace
}  // namespace checker
