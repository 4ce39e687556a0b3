#include "checker/checker.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "checker/pe32_writer.h"
#include "substitute_host/game_builds.h"
#include "support/scratch_folder.h"
#include "velmorant_version.h"

namespace {

struct CheckRun {
    int status;
    std::string output;
};

CheckRun Check(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    const int status = RunChecker(arguments, out);
    return {status, out.str()};
}

void WriteGame(const std::filesystem::path& path, std::uint32_t build) {
    Pe32Writer game;
    for (const GameSignature& signature : gameSignatures) {
        if (signature.build == build) {
            game.putWord(signature.address, signature.word);
        }
    }
    game.write(path);
}

class CheckerTest : public ScratchFolderTest {};

TEST_F(CheckerTest, SaysWhetherThePlugInWorksAndExitsAccordingly) {
    const std::string clean = "[MAIN]\nShakeIntensity=0.05\nRequiredSpeed=0.5\n";
    struct Case {
        std::string name;
        std::uint32_t build;
        std::string settings;  // empty: no settings file
        int status;
        std::vector<std::string> lines;  // pieces of the output, in order
    };
    const Case cases[] = {
        {"supported build, clean settings",
         1001,
         clean,
         0,
         {"build 1001, which Velmorant works with.", "ShakeIntensity = 0.05", "RequiredSpeed = 0.5",
          "Result: Velmorant will work in this game as the settings file "
          "says."}},
        {"other supported build", 1002, clean, 0, {"build 1002, which Velmorant works with."}},
        {"known build it does not work with",
         3210,
         clean,
         1,
         {"build 3210, which Velmorant does not work with; it stays inert there.",
          "Result: Velmorant will stay inert"}},
        {"unknown build",
         0,
         clean,
         1,
         {"not a build of the game that Velmorant knows; it stays inert there.",
          "Result: Velmorant will stay inert"}},
        {"decimal comma",
         1001,
         "[MAIN]\nShakeIntensity=1,5\nRequiredSpeed=0.5\n",
         1,
         {"ShakeIntensity = 1\n", "Warning: ShakeIntensity = \"1,5\" is read as 1",
          "The decimal separator is a point: write 1.5.",
          "Result: Velmorant will work in this game, but see the warnings above."}},
        {"no settings file",
         1001,
         "",
         1,
         {"Warning: the settings file was not found or cannot be read",
          "but see the warnings above."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("velmorant.ini");
        if (!c.settings.empty()) {
            writeFile("velmorant.ini", c.settings);
        }
        WriteGame("Game.exe", c.build);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{}, std::vector<std::string>{"Game.exe"},
              std::vector<std::string>{"./Game.exe", "velmorant.ini"}}) {
            SCOPED_TRACE(testing::PrintToString(arguments));
            const CheckRun run = Check(arguments);
            EXPECT_EQ(run.status, c.status) << run.output;
            EXPECT_EQ(
                run.output.rfind("Velmorant " + std::string(VelmorantVersion) + " check\n", 0), 0u)
                << run.output;
            std::size_t at = 0;
            for (const std::string& piece : c.lines) {
                const std::size_t found = run.output.find(piece, at);
                ASSERT_NE(found, std::string::npos) << "'" << piece << "' in\n" << run.output;
                at = found + piece.size();
            }
        }
    }
}

TEST_F(CheckerTest, SettingsAreLookedForWhereThePlugInLooks) {
    std::filesystem::create_directory("game");
    WriteGame("game/game.exe", 1001);
    writeFile("game/velmorant.ini", "[MAIN]\nShakeIntensity=2\nRequiredSpeed=3\n");
    writeFile("velmorant.ini", "[MAIN]\nShakeIntensity=7\nRequiredSpeed=8\n");

    // Named executable: its folder is the game's working folder.
    const CheckRun beside = Check({"game/game.exe"});
    EXPECT_EQ(beside.status, 0) << beside.output;
    const std::string besidePath = (folder / "game" / "velmorant.ini").lexically_normal().string();
    EXPECT_NE(beside.output.find("Settings: " + besidePath + " (the plug-in reads"),
              std::string::npos)
        << beside.output;
    EXPECT_NE(beside.output.find("ShakeIntensity = 2\n"), std::string::npos) << beside.output;

    // A named settings file is read, and said to be other than the plug-in's own choice.
    const CheckRun named = Check({"game/game.exe", "velmorant.ini"});
    EXPECT_NE(named.output.find("ShakeIntensity = 7\n"), std::string::npos) << named.output;
    EXPECT_NE(named.output.find("(as named here;"), std::string::npos) << named.output;
}

TEST_F(CheckerTest, EveryProgramInTheFolderIsLookedAtAndOneSupportedBuildIsEnough) {
    WriteGame("game.exe", 1002);
    WriteGame("Uninstall.EXE", 0);
    writeFile("readme.txt", "not a program");
    writeFile("velmorant-check.exe", "this program itself");
    writeFile("velmorant.ini", "[MAIN]\nShakeIntensity=1\nRequiredSpeed=2\n");
    const CheckRun run = Check({});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Uninstall.EXE: not a build"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game.exe: build 1002"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("readme"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("velmorant-check.exe"), std::string::npos) << run.output;
}

TEST_F(CheckerTest, BadInputGetsOneClearLineAndANonZeroStatus) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        int status;
        std::string says;
    };
    const CheckRun empty = Check({});
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.output,
              "velmorant-check: no game executable (.exe) in this folder\n"
              "Usage: velmorant-check [GAME.exe [velmorant.ini]]\n"
              "Run it in the game's folder, or name the game's executable (and the settings "
              "file).\n");

    std::filesystem::create_directory("folder.exe");
    writeFile("text.exe", "MZ but nothing more");
    std::vector<std::uint8_t> truncated = Pe32Writer().bytes();
    truncated.resize(0x300);
    Pe32Writer::write("cut.exe", truncated);
    const Case cases[] = {
        {"too many arguments", {"a.exe", "b.ini", "c"}, 2, "velmorant-check: too many arguments\n"},
        {"unknown option", {"--verbose"}, 2, "velmorant-check: unknown option --verbose\n"},
        {"missing executable", {"missing.exe"}, 1, "missing.exe: cannot be opened as a file.\n"},
        {"a folder", {"folder.exe"}, 1, "folder.exe: cannot be opened as a file.\n"},
        {"not an executable",
         {"text.exe"},
         1,
         "text.exe: the file is truncated: it ends inside "
         "its MS-DOS header.\n"},
        {"truncated",
         {"cut.exe"},
         1,
         "cut.exe: the file is truncated: section .text ends past "
         "the file's end.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckRun run = Check(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        if (c.status == 2) {
            EXPECT_NE(run.output.find("Usage: velmorant-check [GAME.exe [velmorant.ini]]"),
                      std::string::npos);
        }
    }
    const CheckRun help = Check({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: velmorant-check"), std::string::npos);
}

}  // namespace
