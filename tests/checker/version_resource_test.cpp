/*
 * Checks ReadFileVersion on images built with Pe32Writer. VersionOf parses the bytes and reads the
 * version only when parsing yields a PeImage. The tests read back the three numbers, the product
 * name and the dotted text, check that FileVersion orders by number and ignores the product name
 * when comparing, and damage or truncate the resource section, expecting no version or the whole
 * one.
 */
#include "checker/version_resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "pe_image/memory_bytes.h"
#include "pe_image/pe32_writer.h"

namespace checker {
namespace {

// A failed parse and a file without version information both give nullopt, so a caller cannot tell
// the two apart.
std::optional<FileVersion> VersionOf(const std::vector<std::uint8_t>& file) {
    const pe::MemoryBytes bytes(file);
    const auto image = pe::ParsePeImage(bytes);
    if (!std::holds_alternative<pe::PeImage>(image)) {
        return std::nullopt;
    }
    return ReadFileVersion(std::get<pe::PeImage>(image), bytes);
}

TEST(VersionResourceTest, TheVersionAndProductAreReadFromTheResourceSection) {
    Pe32Writer library;
    library.library = true;
    library.putVersion(3, 14, 159, "Velmorant");
    const auto version = VersionOf(library.bytes());
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 3);
    EXPECT_EQ(version->minor, 14);
    EXPECT_EQ(version->patch, 159);
    EXPECT_EQ(version->productName, "Velmorant");
    // text() joins the three numbers with dots, here 3.14.159.
    EXPECT_EQ(version->text(), "3.14.159");
}

TEST(VersionResourceTest, VersionsCompareByNumberNotByText) {
    // Compared as text, "0.9" would sort after "0.10"; compared by number, minor 9 is below 10.
    const FileVersion older{0, 9, 0, ""}, newer{0, 10, 0, ""};
    EXPECT_LT(older, newer);
    EXPECT_GT(FileVersion({1, 0, 0, ""}), newer);
    // The product name takes no part in equality: "other" and "" still compare equal.
    EXPECT_EQ(FileVersion({0, 10, 0, "other"}), newer);
}

TEST(VersionResourceTest, AFileWithoutReadableVersionInformationHasNone) {
    Pe32Writer none;
    EXPECT_FALSE(VersionOf(none.bytes()));

    Pe32Writer whole;
    whole.putVersion(1, 2, 3, "Velmorant");
    const std::vector<std::uint8_t> bytes = whole.bytes();
    const std::size_t rsrc = bytes.size() - 0x200;  // the last section's file data
    // Each damaged in one place: the fixed part's signature, the type's id, a directory entry
    // pointing far away, the data's size beyond any version information.
    struct Case {
        std::string name;
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"signature", rsrc + 88 + 40, 0x00},
        {"type id", rsrc + 16, 17},
        {"subdirectory offset", rsrc + 16 + 4 + 2, 0x7F},
        {"data size", rsrc + 72 + 4 + 2, 0x7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so only its one byte differs from the written file.
        std::vector<std::uint8_t> damaged = bytes;
        damaged.at(c.at) = c.value;
        EXPECT_FALSE(VersionOf(damaged));
    }
    // Cut anywhere inside the resource section, it is read whole or not at all.
    for (std::size_t length = rsrc; length < bytes.size(); length += 8) {
        const auto version = VersionOf({bytes.begin(), bytes.begin() + length});
        if (version) {
            EXPECT_EQ(version->text(), "1.2.3");
        }
    }
}

}  // namespace
}  // namespace checker
