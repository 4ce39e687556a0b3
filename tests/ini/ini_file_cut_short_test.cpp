// A settings file that yields fewer bytes than its size: cut short by a player saving it between
// the reader's size query and its read. The reader holds the file's text in one block it asks
// for without throwing, the one moment between the two; this program's replacement of that
// operator new[] lets a test act there, on the next block of a chosen size.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "describe_document.h"
#include "ini/ini_file_reader.h"

namespace {

struct ArrayWatch {
    std::size_t size = 0;
    std::function<void(char*)> action;
};

ArrayWatch& arrayWatch() {
    static ArrayWatch watch;
    return watch;
}

}  // namespace

// As the library's own, which asks the throwing form and so pairs with its delete[]; beside it,
// the watched block gets the action the test set, once.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    void* block = nullptr;
    try {
        block = ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (ArrayWatch& watch = arrayWatch(); watch.action && watch.size == size) {
        const auto action = std::exchange(watch.action, nullptr);
        action(static_cast<char*>(block));
    }
    return block;
}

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
        arrayWatch() = {};
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
};

// The bytes past those the file still yields are whatever the block held: here a section and a
// key of their own, which show in the document should they be read as settings.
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
        arrayWatch() = {text.size(), [&](char* block) {
                            std::memset(block, '\n', text.size());
                            std::memcpy(block + text.size() - stale.size(), stale.data(),
                                        stale.size());
                            fs::resize_file(path, cut_to);
                            cut = true;
                        }};
        ini::IniDocument document;
        document["seed"]["k"] = "v";
        EXPECT_TRUE(reader.readInto(document));
        ASSERT_TRUE(cut) << "the reader asked for no block of the file's size";
        EXPECT_EQ(describe(document), expected);
    }
}

}  // namespace
