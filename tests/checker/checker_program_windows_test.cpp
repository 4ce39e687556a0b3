/*
 * Runs the built checker program on Windows against game folders laid out on disk, and checks the
 * version resources of the built library and checker. RunChecker starts the checker through
 * cmd.exe with _wpopen, collects everything it writes to standard output and returns that together
 * with the exit status. Each test writes its files under the ScratchFolderTest folder before
 * calling RunChecker, then searches the output for the report's exact words.
 */
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "checker/file_bytes.h"
#include "checker/foreign_names.h"
#include "checker/version_resource.h"
#include "pe_image/pe32_writer.h"
#include "substitute_host/game_builds.h"
#include "support/scratch_folder.h"
#include "velmorant_version.h"

namespace fs = std::filesystem;

namespace checker {
namespace {

// Made absolute before any test changes the working folder.
const fs::path checkerProgram = fs::absolute(VELMORANT_CHECK_PROGRAM);
const fs::path builtLibrary = fs::absolute(VELMORANT_LIBRARY);

// The exit status and every byte the checker wrote to standard output, in the order written.
struct ProgramRun {
    int status;
    std::string output;
};

// Runs the checker as a command prompt would, with its output going to a pipe.
ProgramRun RunChecker(const fs::path& argument) {
    // cmd.exe takes the outer quotes off a command line that holds quoted names.
    const std::wstring command =
        L"\"\"" + checkerProgram.wstring() + L"\" \"" + argument.wstring() + L"\"\"";
    // Binary mode passes the checker's bytes through unconverted, line ends included, so the UTF-8
    // output is compared exactly as written.
    FILE* const pipe = _wpopen(command.c_str(), L"rb");
    if (pipe == nullptr) {
        // A run that cannot start gives status -1 and no output, which fails the expectation of
        // status 0.
        return {-1, ""};
    }
    ProgramRun run{0, ""};
    char buffer[4096];
    // Reads until fread returns 0 at the end of the output; only then does _pclose wait for the
    // checker and give its status.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.output.append(buffer, got);
    }
    run.status = _pclose(pipe);
    return run;
}

class CheckerProgramTest : public ScratchFolderTest {};

// The version information as Windows' resource compiler lays it out, in the libraries built here.
TEST(BuiltVersionResourceTest, TheBuiltLibraryAndCheckAreKnownByTheirVersion) {
    for (const fs::path& file : {builtLibrary, checkerProgram}) {
        SCOPED_TRACE(file.string());
        const std::u8string name = file.u8string();
        // FileBytes is given the UTF-8 path as a plain byte string.
        const FileBytes bytes(std::string(name.begin(), name.end()));
        ASSERT_TRUE(bytes.open());
        const auto image = pe::ParsePeImage(bytes);
        ASSERT_TRUE(std::holds_alternative<pe::PeImage>(image));
        const std::optional<FileVersion> version =
            ReadFileVersion(std::get<pe::PeImage>(image), bytes);
        ASSERT_TRUE(version);
        EXPECT_EQ(version->text(), VelmorantVersion);
        EXPECT_EQ(version->productName, "Velmorant");
    }
}

TEST_F(CheckerProgramTest, TakesAnyNameFromItsCommandLineAndPrintsItInUtf8) {
    for (const auto& [folderName, programName] : ForeignNames) {
        // programName holds UTF-8 bytes, and the report must show them unchanged.
        const std::string shown(reinterpret_cast<const char*>(programName));
        SCOPED_TRACE(shown);
        const fs::path game = folder / fs::path(folderName);
        fs::create_directory(game);
        Pe32Writer program;
        // Writes the signature word of the first row of gameBuilds; the expectation below names
        // that build 1001.
        program.putWord(gameBuilds[0].signature.address, gameBuilds[0].signature.word);
        program.write(game / fs::path(programName));
        Pe32Writer library;
        library.library = true;
        library.putVersion(VelmorantVersionMajor, VelmorantVersionMinor, VelmorantVersionPatch,
                           "Velmorant");
        library.write(game / "velmorant.dll");
        // CR LF line ends; RequiredSpeed=2 is what gives the verdict's "speeds above 2".
        writeFile(game / "velmorant.ini", "[MAIN]\r\nShakeIntensity=1\r\nRequiredSpeed=2\r\n");

        // Once with the program's path and once with its folder, each quoted on the command line.
        for (const fs::path& argument : {game / fs::path(programName), game}) {
            // Traced by the path's length in UTF-8 bytes, which tells the two arguments apart.
            SCOPED_TRACE(argument.u8string().size());
            const ProgramRun run = RunChecker(argument);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("Game: " + shown + ", build 1001"), std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find(reinterpret_cast<const char*>(folderName)), std::string::npos)
                << run.output;
            EXPECT_NE(run.output.find(
                          "Result: the camera will shake at speeds above 2, once a plug-in loader"),
                      std::string::npos)
                << run.output;
            // Started from a command prompt, whose window stays: no wait for Enter.
            EXPECT_EQ(run.output.find("Press Enter"), std::string::npos) << run.output;
        }
    }
}

}  // namespace
}  // namespace checker

#endif
