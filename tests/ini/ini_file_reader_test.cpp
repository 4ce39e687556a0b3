/*
 * Checks IniFileReader against real files in a per-test temporary folder. Each test writes bytes,
 * reads them into an IniDocument and compares describe's one-line text. A document seeded with
 * content lets a failed read, which leaves the document as it was, be told apart from a merge on
 * top of it. The cases cover marks and line ends, empty and unreadable names, a reader used twice,
 * two files merged, a file rewritten and renamed while a reader is open, and a file larger than
 * memory.
 */
#include "ini/ini_file_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "describe_document.h"

namespace {

using ini::IniDocument;
using ini::IniFileReader;

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Each test gets a folder of its own under the system's temporary folder.
class IniFileReaderTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The test name plus a random number keeps folders from separate runs or tests under the
        // shared temporary folder apart.
        folder = fs::temp_directory_path() / ("velmorant-" + std::string(test->name()) + "-" +
                                              std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // The error_code overload keeps cleanup from throwing when the folder is already gone or
        // cannot be removed.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string write(const std::string& name, std::string_view bytes) {
        const fs::path path = folder / name;
        // Binary mode writes "\r\n" and NUL bytes exactly as given. The temporary stream is closed
        // at the end of the statement, so the file is complete before anyone reads it.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the raw bytes by name to check what another reader sees while an IniFileReader
        // holds the same file.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

// Starts from a document with content, so "untouched" and "merged" can be told apart.
IniDocument seededDocument() {
    IniDocument document;
    document["seed"]["k"] = "v";
    return document;
}

TEST_F(IniFileReaderTest, ReadsTheWholeFileOnTopOfTheDocument) {
    const auto path =
        write("velmorant.ini", "; settings\n[MAIN]\nShakeIntensity = 0.5\nRequiredSpeed=20\n");
    IniDocument document = seededDocument();
    EXPECT_TRUE(IniFileReader(path).readInto(document));
    // Names are stored lowercased with the spaces around '=' trimmed. The seed section stays first
    // and the file's section follows it.
    EXPECT_EQ(describe(document), "[seed] k=v [main] shakeintensity=0.5 requiredspeed=20");
}

TEST_F(IniFileReaderTest, ByteOrderMarkAndLineEndsDoNotChangeTheDocument) {
    const std::string_view plain = "[s]\na=1\n[t]\nb=2\n";
    const std::string_view variants[] = {
        "\xEF\xBB\xBF[s]\r\na=1\r\n[t]\r\nb=2\r\n",
        "\xEF\xBB\xBF[s]\na=1\n[t]\nb=2",
        "[s]\r\na=1\r\n[t]\r\nb=2",
    };
    IniDocument expected;
    // The plain text is read first as the reference each variant must match. It is asserted so a
    // broken baseline stops the test.
    ASSERT_TRUE(IniFileReader(write("plain.ini", plain)).readInto(expected));
    ASSERT_EQ(describe(expected), "[s] a=1 [t] b=2");
    for (const auto bytes : variants) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        IniDocument document;
        EXPECT_TRUE(IniFileReader(write("variant.ini", bytes)).readInto(document));
        EXPECT_EQ(describe(document), describe(expected));
    }
}

TEST_F(IniFileReaderTest, ByteOrderMarkCountsOnlyAtTheVeryStart) {
    IniDocument document;
    EXPECT_TRUE(IniFileReader(write("late-mark.ini", "[s]\n\xEF\xBB\xBFk=v\n")).readInto(document));
    // Only a mark at byte 0 is dropped. Here it sits on the second line and stays in the key name.
    EXPECT_EQ(describe(document), "[s] \xEF\xBB\xBFk=v");

    // Two bytes of a mark are text, and a header behind them is no header.
    IniDocument partial;
    EXPECT_TRUE(IniFileReader(write("partial.ini", "\xEF\xBB[s]\nk=v")).readInto(partial));
    EXPECT_EQ(describe(partial), "");
}

TEST_F(IniFileReaderTest, FilesWithoutLinesSucceedAndAddNothing) {
    // Each of these texts yields no key or header: an empty file, a lone mark, a mark with an
    // empty line, and NULs that vanish when split.
    const std::string_view contents[] = {""sv, "\xEF\xBB\xBF"sv, "\xEF\xBB\xBF\r\n"sv, "\0\0\0"sv};
    for (const auto bytes : contents) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        IniDocument document = seededDocument();
        EXPECT_TRUE(IniFileReader(write("empty.ini", bytes)).readInto(document));
        EXPECT_EQ(describe(document), "[seed] k=v");
    }
}

TEST_F(IniFileReaderTest, NamesThatCannotBeReadAsFilesFailAndLeaveTheDocumentUntouched) {
    std::string unreadable[] = {
        (folder / "missing.ini").string(),
        folder.string(),
#if defined(_WIN32)
        "NUL",
#else
        "/dev/null",
        // A FIFO with no writer must neither block the host nor count as a file.
        [this] {
            // A FIFO with mode 0600 created in the test folder. Nothing ever opens it for writing.
            const auto fifo = (folder / "fifo.ini").string();
            EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            return fifo;
        }(),
#endif
    };
    for (const auto& name : unreadable) {
        SCOPED_TRACE(name);
        IniDocument document = seededDocument();
        EXPECT_FALSE(IniFileReader(name).readInto(document));
        EXPECT_EQ(describe(document), "[seed] k=v");
    }
}

// A second readInto on the same reader fails and adds nothing, even though the file now holds k=2
// and a [t] section.
TEST_F(IniFileReaderTest, AReaderReadsOnceOnly) {
    const auto path = write("once.ini", "[s]\nk=1\n");
    IniFileReader reader(path);
    IniDocument document;
    ASSERT_TRUE(reader.readInto(document));
    write("once.ini", "[s]\nk=2\n[t]\n");
    EXPECT_FALSE(reader.readInto(document));
    EXPECT_EQ(describe(document), "[s] k=1");
}

TEST_F(IniFileReaderTest, ASecondFileMergesIntoTheSameDocument) {
    IniDocument document;
    ASSERT_TRUE(IniFileReader(write("first.ini", "[a]\nx=1\ny=2\n[b]\nz=3")).readInto(document));
    ASSERT_TRUE(IniFileReader(write("second.ini", "[B]\nw=4\n[A]\nY=20\n[c]")).readInto(document));
    EXPECT_EQ(describe(document), "[a] x=1 y=20 [b] z=3 w=4 [c]");
}

TEST_F(IniFileReaderTest, OthersMayReadWriteAndReplaceTheFileWhileTheReaderHoldsIt) {
    const auto path = write("shared.ini", "[s]\nk=old\n");
    const auto movedAway = (folder / "moved.ini").string();
    IniFileReader reader(path);

    EXPECT_EQ(readFile(path), "[s]\nk=old\n");
    {
        // Rewrites the file in place through a second handle while the reader is still open.
        std::fstream other(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(other.is_open());
        other << "[s]\nk=new\n";
        ASSERT_TRUE(other.flush());
    }
    // An editor that saves by replacing the file needs to rename or delete the one we hold.
    EXPECT_EQ(std::rename(path.c_str(), movedAway.c_str()), 0);

    IniDocument document;
    // The name was renamed away before this call, yet the read succeeds with k=new. The reader
    // reads through what it opened at construction, not by name at read time.
    EXPECT_TRUE(reader.readInto(document));
    EXPECT_EQ(describe(document), "[s] k=new");
}

TEST_F(IniFileReaderTest, AFileTooLargeForMemoryIsAFileThatCannotBeRead) {
    // Sparse, so it costs no disk: beyond a 32-bit address space, and beyond any 64-bit
    // machine's memory.
    constexpr std::uintmax_t size = sizeof(void*) == 4 ? (5ull << 30) : (4ull << 40);
    const auto path = write("huge.ini", "[s]\nk=v\n");
    {
        std::ofstream extend(path, std::ios::binary | std::ios::in | std::ios::out);
        // Seeking to size-1 and writing one byte makes the file exactly size bytes long without
        // writing the gap.
        extend.seekp(static_cast<std::streamoff>(size - 1));
        extend.put('\n');
        if (!extend.flush() || fs::file_size(path) != size) {
            GTEST_SKIP() << "this file system cannot hold a sparse file of " << size << " bytes";
        }
    }
    if (size <= SIZE_MAX) {
        // If this machine really grants the whole block, the reader could succeed, so the test
        // skips instead of failing.
        const std::unique_ptr<char[]> probe(
            new (std::nothrow) char[static_cast<std::size_t>(size)]);
        if (probe) {
            GTEST_SKIP() << "this machine grants " << size << " bytes at once";
        }
    }
    IniDocument document = seededDocument();
    EXPECT_FALSE(IniFileReader(path).readInto(document));
    EXPECT_EQ(describe(document), "[seed] k=v");
}

}  // namespace
