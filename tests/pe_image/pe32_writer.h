#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A small Windows executable laid out as a test needs it: headers, a section table and
// section data whose file offsets differ from their places in the loaded image, so that a
// reader that skips the section table reads the wrong bytes.
struct Pe32Section {
    std::string name;
    std::uint32_t rva;          // relative to the image base
    std::uint32_t virtualSize;  // in the loaded image
    std::uint32_t rawSize;      // in the file; the rest of virtualSize exists only at run time
    bool code;
};

// Writes `value` at `at` of `bytes` little-endian, as the headers hold their fields.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

struct Pe32Directory {
    std::uint32_t rva, size;
};

class Pe32Writer {
public:
    // Code at 0x00401000 and two read-only sections holding the other signature places, each
    // preferred-base address 0x00400000 + its RVA.
    Pe32Writer();

    std::uint32_t imageBase = 0x00400000;
    std::uint16_t machine = 0x014C;
    bool wide = false;  // PE32+
    bool library = false;
    std::vector<Pe32Section> sections;
    // The optional header has room for `directorySlots` data directories and says it has
    // `statedDirectories`; the first slots hold `directories`, the rest zeros.
    std::uint32_t directorySlots = 16;
    std::uint32_t statedDirectories = 16;
    std::vector<Pe32Directory> directories;

    // Stores `word` little-endian at preferred-base `address`, inside some section's file data.
    void putWord(std::uint32_t address, std::uint32_t word);

    // Adds a resource section holding version information as Windows' resource compiler lays
    // it out: file version major.minor.patch.0 and the given product name.
    void putVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                    const std::string& productName);

    std::vector<std::uint8_t> bytes() const;
    void write(const std::filesystem::path& path) const;
    static void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

private:
    struct Word {
        std::uint32_t rva, value;
    };
    std::vector<Word> words;
    std::vector<std::uint8_t> resources;  // the resource section's bytes, when there is one
};
