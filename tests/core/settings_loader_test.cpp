#include "core/settings_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/settings_file.h"
#include "sample_ini.h"
#include "support/counted_allocation.h"
#include "support/scratch_folder.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

using core::LoadSettings;
using core::ReadSettingsFile;
using core::RequiredSpeed;
using core::Setting;
using core::SettingList;
using core::SettingOf;
using core::ShakeIntensity;

namespace {

namespace fs = std::filesystem;

// Settings that no load of a test leaves by chance.
class SettingsLoaderTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        ShakeIntensity = RequiredSpeed = 42.0f;
    }
    void TearDown() override {
        ShakeIntensity = RequiredSpeed = 0.0f;
        ScratchFolderTest::TearDown();
    }

    static void writeIni(std::string_view bytes) { writeFile("velmorant.ini", bytes); }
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
    for (const Setting& setting : SettingList) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(*setting.store, setting.missing);
    }
}

TEST_F(SettingsLoaderTest, TheSettingsFileTellsWhetherItWasReadAndWhichKeysItHas) {
    EXPECT_FALSE(ReadSettingsFile("velmorant.ini"));

    const std::string intensityKey = SettingOf(ShakeIntensity).key;
    const std::string speedKey = SettingOf(RequiredSpeed).key;
    writeIni("[Other]\nShakeIntensity=1\n[ main ]\nrequiredspeed=\n");
    const std::optional<ini::IniSection> main = ReadSettingsFile("velmorant.ini");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->contains(intensityKey));
    EXPECT_TRUE(main->contains(speedKey));
    EXPECT_EQ(main->get(speedKey), "");

    writeIni("[Other]\nShakeIntensity=1\n");
    const std::optional<ini::IniSection> without = ReadSettingsFile("velmorant.ini");
    ASSERT_TRUE(without) << "a file without the section is read all the same";
    EXPECT_EQ(without->size(), 0u);

    fs::create_directory("folder.ini");
    EXPECT_FALSE(ReadSettingsFile("folder.ini"));
}

// A value for the setting at `index` of the list that is no other setting's, nor its own
// missing value (as text).
std::string OwnValue(std::size_t index) {
    return std::to_string(1000 + index) + ".5";
}

TEST_F(SettingsLoaderTest, EverySettingOfTheListIsReadFromItsKeyAndKeptByTheReading) {
    std::string file = "[MAIN]\nNotASetting = 7\n";
    for (std::size_t i = 0; i < SettingList.size(); ++i) {
        ASSERT_NE(std::stof(OwnValue(i)), SettingList[i].missing);
        file += std::string(SettingList[i].key) + " = " + OwnValue(i) + "\n";
    }
    writeIni(file);
    const std::optional<ini::IniSection> main = ReadSettingsFile("velmorant.ini");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->contains("NotASetting")) << "only the settings' keys are kept";
    EXPECT_EQ(main->size(), SettingList.size());
    LoadSettings();
    for (std::size_t i = 0; i < SettingList.size(); ++i) {
        SCOPED_TRACE(SettingList[i].key);
        EXPECT_EQ(main->get(SettingList[i].key), OwnValue(i));
        EXPECT_EQ(*SettingList[i].store, std::stof(OwnValue(i)));
    }
}

TEST_F(SettingsLoaderTest, EachSettingIsLoadedAloneAndTheOthersTakeTheirMissingValues) {
    for (std::size_t i = 0; i < SettingList.size(); ++i) {
        const Setting& setting = SettingList[i];
        SCOPED_TRACE(setting.key);
        struct Case {
            std::string name, value;
            float expected;
        };
        const Case cases[] = {
            {"a number", OwnValue(i), std::stof(OwnValue(i))},
            {"no number", "fast", setting.missing},
            {"empty", "", setting.missing},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            writeIni("[MAIN]\n" + std::string(setting.key) + "=" + c.value + "\n");
            for (const Setting& each : SettingList) {
                *each.store = 42.0f;
            }
            LoadSettings();
            for (const Setting& each : SettingList) {
                SCOPED_TRACE(each.key);
                EXPECT_EQ(*each.store, &each == &setting ? c.expected : each.missing);
            }
        }
    }
}

TEST_F(SettingsLoaderTest, EachLoadReadsTheFileAfresh) {
    writeIni("[MAIN]\nShakeIntensity=1\nRequiredSpeed=2\n");
    LoadSettings();
    writeIni("[MAIN]\nShakeIntensity=3\n");
    LoadSettings();
    EXPECT_EQ(ShakeIntensity, 3.0f);
    EXPECT_EQ(RequiredSpeed, 0.0f);
}

// ShakeIntensity is written before RequiredSpeed: when memory runs out while the second is
// looked up, the load ends there with the first setting new and the second as it was.
TEST_F(SettingsLoaderTest, ShakeIntensityIsWrittenBeforeRequiredSpeedIsLookedUp) {
    // Values too long for a string's own storage: each lookup's copy allocates.
    writeIni("[MAIN]\nShakeIntensity=0.50000000000000000000\nRequiredSpeed=2.0000000000000000\n");
    const long before = counted_allocation::so_far();
    LoadSettings();
    ASSERT_EQ(ShakeIntensity, 0.5f);
    ASSERT_EQ(RequiredSpeed, 2.0f);
    const long perLoad = counted_allocation::so_far() - before;

    // The last allocation of a load is the second lookup's.
    ShakeIntensity = RequiredSpeed = 42.0f;
    counted_allocation::refuse(perLoad);
    EXPECT_NO_THROW(LoadSettings());
    counted_allocation::refuse(0);
    EXPECT_EQ(ShakeIntensity, 0.5f);
    EXPECT_EQ(RequiredSpeed, 0.0f);
}

// Memory may run out at any allocation of a load: nothing escapes to the host, and each setting
// holds either the file's value or 0.0, never the one an earlier load left.
TEST_F(SettingsLoaderTest, RunningOutOfMemoryAnywhereLeavesNoEarlierValue) {
    writeIni("[MAIN]\nShakeIntensity=0.50000000000000000000\nRequiredSpeed=2.0000000000000000\n");
    const long before = counted_allocation::so_far();
    LoadSettings();
    const long perLoad = counted_allocation::so_far() - before;
    ASSERT_GT(perLoad, 2);

    for (long refused = 1; refused <= perLoad; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " of " + std::to_string(perLoad));
        ShakeIntensity = RequiredSpeed = 42.0f;
        counted_allocation::refuse(refused);
        EXPECT_NO_THROW(LoadSettings());
        counted_allocation::refuse(0);
        EXPECT_TRUE(ShakeIntensity == 0.5f || ShakeIntensity == 0.0f) << ShakeIntensity;
        EXPECT_TRUE(RequiredSpeed == 2.0f || RequiredSpeed == 0.0f) << RequiredSpeed;
    }
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)

// Runs `load` in a child process whose address space may grow by `budget` bytes at most, and
// returns the child's exit status: 0 when `check` held after the load, 1 when it did not, 2
// when the load let an exception out, 3 when the limit turned out not to be enforced here.
template <typename Check>
int LoadWithinMemory(std::size_t budget, Check check) {
    const pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
            _exit(3);
        }
        std::fclose(statm);
        const auto inUse = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{inUse + budget, inUse + budget};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(3);
        }
        // An emulator may accept the limit and not apply it.
        if (const std::unique_ptr<char[]> probe(new (std::nothrow) char[budget + (32 << 20)]);
            probe) {
            _exit(3);
        }
        try {
            LoadSettings();
        } catch (...) {
            _exit(2);
        }
        _exit(check() ? 0 : 1);
    }
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr std::size_t MiB = std::size_t{1} << 20;

TEST_F(SettingsLoaderTest, AFileOfAnySizeLoadsWithinItsOwnSizeOfMemoryAndSixteenMiB) {
    // Lines cost memory of their own wherever they are kept one by one: 64 Mi empty lines
    // would take gigabytes. Keys and sections cost more than their text, so only the two
    // settings may be kept: here 300,000 of each would take tens of MiB.
    std::string text = "[MAIN]\nShakeIntensity=0.5\r\n";
    text.append(64 * MiB, '\n');
    text += "RequiredSpeed=2\n";
    for (int other = 0; other < 300'000; ++other) {
        text += "k" + std::to_string(other) + "=v\n";
    }
    for (int other = 0; other < 300'000; ++other) {
        text += "[s" + std::to_string(other) + "]\n";
    }
    writeIni(text);
    const int status = LoadWithinMemory(
        text.size() + 16 * MiB, [] { return ShakeIntensity == 0.5f && RequiredSpeed == 2.0f; });
    if (status == 3) {
        GTEST_SKIP() << "this platform does not enforce an address-space limit";
    }
    EXPECT_EQ(status, 0);
}

TEST_F(SettingsLoaderTest, MemoryRunningOutWhileReadingGivesZeroForBoth) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t budget;
    };
    const std::string number(48 * MiB, '7');
    const Case cases[] = {
        {"no room for the text",
         "[MAIN]\nShakeIntensity=1\nRequiredSpeed=2\n" + std::string(48 * MiB, '\n'), 16 * MiB},
        {"no room for a value the text holds",
         "[MAIN]\nRequiredSpeed=2\nShakeIntensity=" + number + "\n", number.size() + 16 * MiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.text);
        const int status = LoadWithinMemory(
            c.budget, [] { return ShakeIntensity == 0.0f && RequiredSpeed == 0.0f; });
        if (status == 3) {
            GTEST_SKIP() << "this platform does not enforce an address-space limit";
        }
        EXPECT_EQ(status, 0);
    }
}

#endif

}  // namespace
