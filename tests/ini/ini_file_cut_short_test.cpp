#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "array_allocation_watch.h"
#include "describe_document.h"
#include "ini/ini_file_reader.h"

namespace {

namespace fs = std::filesystem;

class IniFileCutShortTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velmorant-cut-short-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(fs::create_directories(folder));
    }
    void TearDown() override {
        array_allocation_watch::on_next(0, {});
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
};

// A settings file that yields fewer bytes than its size: a player saving it between the reader's
// size query and its read, which is when the reader asks for the block that holds the text. The
// bytes past those the file still yields are whatever the block held: here a section and a key
// of their own, which show in the document should they be read as settings.
TEST_F(IniFileCutShortTest, ASettingsFileCutShortBeforeItsReadGivesSettingsOfTheBytesReadOnly) {
    const std::string_view text = "[MAIN]\nShakeIntensity=0.5\nRequiredSpeed=20\n";
    const std::string_view stale = "\n[stale]\nk=v\n";
    struct Case {
        const char* label;
        std::size_t cut_to;
        const char* expected;
    };
    const Case cases[] = {
        {"cut after its first setting", 26, "[seed] k=v [main] shakeintensity=0.5"},
        {"cut inside a value", 24, "[seed] k=v [main] shakeintensity=0."},
        {"cut inside its header", 3, "[seed] k=v"},
        {"emptied", 0, "[seed] k=v"},
    };
    for (const auto& [label, cut_to, expected] : cases) {
        SCOPED_TRACE(label);
        ASSERT_LE(cut_to + stale.size(), text.size());
        const fs::path path = folder / "velmorant.ini";
        std::ofstream(path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));

        ini::IniFileReader reader(path.string());
        bool cut = false;
        array_allocation_watch::on_next(text.size(), [&](char* block) {
            std::memset(block, '\n', text.size());
            std::memcpy(block + text.size() - stale.size(), stale.data(), stale.size());
            std::error_code error;
            fs::resize_file(path, cut_to, error);
            cut = !error;
        });
        ini::IniDocument document;
        document["seed"]["k"] = "v";
        EXPECT_TRUE(reader.readInto(document));
        ASSERT_TRUE(cut) << "no block of the file's size was asked for, or the file was not cut";
        EXPECT_EQ(describe(document), expected);
    }
}

}  // namespace
