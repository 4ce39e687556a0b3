#include "core/settings_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/settings_file.h"
#include "sample_ini.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a folder of its own as the current directory, as the host would be.
class SettingsLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        folder = fs::temp_directory_path() /
                 ("velmorant-settings-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        fs::current_path(folder);
        ShakeIntensity = RequiredSpeed = 42.0f;
    }
    void TearDown() override {
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        ShakeIntensity = RequiredSpeed = 0.0f;
    }

    static void writeIni(std::string_view bytes) {
        std::ofstream("velmorant.ini", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path previous, folder;
};

TEST_F(SettingsLoaderTest, EveryLoadOverwritesBothSettingsFromSectionMain) {
    struct Case {
        std::string name;
        std::string_view file;
        float intensity, required;
    };
    const Case cases[] = {
        {"both", "[MAIN]\nShakeIntensity=0.5\nRequiredSpeed=20\n", 0.5f, 20.0f},
        {"names in any case", "[ main ]\r\n  shakeintensity = 2\r\nREQUIREDSPEED=3", 2.0f, 3.0f},
        {"one key missing", "[MAIN]\nRequiredSpeed=7\n", 0.0f, 7.0f},
        {"empty value", "[MAIN]\nShakeIntensity=\nRequiredSpeed=1", 0.0f, 1.0f},
        {"not a number", "[MAIN]\nShakeIntensity=fast\nRequiredSpeed=12 km/h", 0.0f, 12.0f},
        {"later value wins", "[MAIN]\nShakeIntensity=1\n[Other]\nx=1\n[MAIN]\nShakeIntensity=4",
         4.0f, 0.0f},
        {"other sections only", "[Audio]\nShakeIntensity=9\nRequiredSpeed=9\n", 0.0f, 0.0f},
        {"keys before any header", "ShakeIntensity=9\n[MAIN]\nRequiredSpeed=2", 0.0f, 2.0f},
        {"beyond float range", "[MAIN]\nShakeIntensity=1e39\nRequiredSpeed=-1e39",
         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()},
        {"binary junk", std::string_view("\xFF\xFE\0\x01[MAIN\x80\n=\n\0", 11), 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.file);
        ShakeIntensity = RequiredSpeed = 42.0f;
        LoadSettings();
        EXPECT_EQ(ShakeIntensity, c.intensity);
        EXPECT_EQ(RequiredSpeed, c.required);
    }
}

TEST_F(SettingsLoaderTest, TheSampleFileForPlayersGivesItsTwoSettings) {
    writeIni(sampleIni);
    LoadSettings();
    EXPECT_EQ(ShakeIntensity, 0.05f);
    EXPECT_EQ(RequiredSpeed, 0.5f);
}

TEST_F(SettingsLoaderTest, AMissingFileGivesZeroForBoth) {
    LoadSettings();
    EXPECT_EQ(ShakeIntensity, 0.0f);
    EXPECT_EQ(RequiredSpeed, 0.0f);
}

TEST_F(SettingsLoaderTest, TheSettingsFileTellsWhetherItWasReadAndWhichKeysItHas) {
    const SettingsFile missing = ReadSettingsFile("velmorant.ini");
    EXPECT_FALSE(missing.read);
    EXPECT_EQ(missing.main.size(), 0u);

    writeIni("[Other]\nShakeIntensity=1\n[ main ]\nrequiredspeed=\n");
    const SettingsFile file = ReadSettingsFile("velmorant.ini");
    EXPECT_TRUE(file.read);
    EXPECT_FALSE(file.main.contains(ShakeIntensityKey));
    EXPECT_TRUE(file.main.contains(RequiredSpeedKey));
    EXPECT_EQ(file.main.get(RequiredSpeedKey), "");

    fs::create_directory("folder.ini");
    EXPECT_FALSE(ReadSettingsFile("folder.ini").read);
}

TEST_F(SettingsLoaderTest, EachLoadReadsTheFileAfresh) {
    writeIni("[MAIN]\nShakeIntensity=1\nRequiredSpeed=2\n");
    LoadSettings();
    writeIni("[MAIN]\nShakeIntensity=3\n");
    LoadSettings();
    EXPECT_EQ(ShakeIntensity, 3.0f);
    EXPECT_EQ(RequiredSpeed, 0.0f);
}

}  // namespace
