#include "platform/read_only_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

namespace {

namespace fs = std::filesystem;

using platform::read_only_file;

// Each test writes its files in an empty folder of its own: CTest runs the tests at once.
class ReadOnlyFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velmorant-file-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(fs::create_directories(folder));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string write(std::string_view name, std::string_view bytes) const {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path folder;
};

// A read that never comes back shows as a failure rather than a test run that never ends: the
// read runs on a thread of its own, which is left behind, with the file, if it overstays.
std::optional<std::string> read_in_time(const std::shared_ptr<read_only_file>& file,
                                        std::uint64_t offset, std::size_t count) {
    auto bytes = std::make_shared<std::string>(count, '\0');
    std::packaged_task<std::size_t()> read(
        [file, bytes, offset] { return file->read_at(offset, bytes->data(), bytes->size()); });
    std::future<std::size_t> got = read.get_future();
    std::thread(std::move(read)).detach();
    if (got.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        return std::nullopt;
    }
    bytes->resize(got.get());
    return *bytes;
}

TEST_F(ReadOnlyFileTest, AskingForMoreThanTheFileHoldsGivesWhatItHolds) {
    const std::string text = "[MAIN]\nShakeIntensity=0.5\n";
    struct Case {
        const char* label;
        std::uint64_t offset;
        std::size_t count;
        std::size_t shrunk_to;  // the file's size once opened; its whole size when no smaller
        std::string_view expected;
    };
    const std::string_view whole = text;
    const Case cases[] = {
        {"all of it and more", 0, 4096, text.size(), whole},
        {"from the middle on", 7, 4096, text.size(), whole.substr(7)},
        {"from its end", text.size(), 16, text.size(), ""},
        {"from beyond its end", text.size() + 100, 16, text.size(), ""},
        {"exactly what it holds", 0, text.size(), text.size(), whole},
        {"a file cut short after it was opened", 0, text.size(), 6, whole.substr(0, 6)},
        {"a file emptied after it was opened", 0, text.size(), 0, ""},
    };
    for (const auto& [label, offset, count, shrunk_to, expected] : cases) {
        SCOPED_TRACE(label);
        const std::string path = write("velmorant.ini", text);
        const auto file = std::make_shared<read_only_file>(path);
        ASSERT_TRUE(file->is_open());
        ASSERT_EQ(file->size(), text.size());
        // A player saving the file while the plug-in reads it.
        fs::resize_file(path, shrunk_to);

        EXPECT_EQ(read_in_time(file, offset, count), expected);
        file->close();
        EXPECT_FALSE(file->is_open());
        EXPECT_EQ(file->size(), std::nullopt);
        EXPECT_EQ(read_in_time(file, 0, count), "");
    }
}

// Once closed, the file gives up its handle for good: the number may already belong to a file
// opened since, which its destruction must leave alone.
TEST_F(ReadOnlyFileTest, AClosedFileLeavesAFileOpenedAfterItAlone) {
    auto first = std::make_optional<read_only_file>(write("first.ini", "first"));
    ASSERT_TRUE(first->is_open());
    first->close();
    EXPECT_FALSE(first->is_open());
    first->close();

    const auto second = std::make_shared<read_only_file>(write("second.ini", "second"));
    ASSERT_TRUE(second->is_open());
    first.reset();

    EXPECT_EQ(read_in_time(second, 0, 16), "second");
    EXPECT_EQ(second->size(), 6u);
}

}  // namespace
