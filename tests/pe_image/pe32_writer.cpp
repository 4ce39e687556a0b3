/*
 * Builds a small PE image in memory for tests and saves it to a file. A Pe32Writer starts with
 * three sections and header fields (machine, wide, library, imageBase, data directories) that
 * bytes() reads. putWord queues 32-bit values to patch at image addresses, and putVersion builds a
 * version resource and appends a .rsrc section for it. putVersion must run before bytes() for the
 * resource to be present. bytes() lays out the headers, the section table and each section's raw
 * data, then copies the resources and the queued words into place.
 */
#include "pe_image/pe32_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

// Offset of the PE signature; the DOS header stores it at 0x3C.
constexpr std::uint32_t PeHeaderAt = 0x80;
// Headers are padded to at least this size even when the section table would fit in less.
constexpr std::uint32_t LeastHeadersSize = 0x400;
constexpr std::uint32_t FileAlignment = 0x200;

// Writes the low 16 bits little-endian; at() throws std::out_of_range instead of writing past the
// buffer.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Rounds up to a multiple of alignment, e.g. AlignUp(0x1401, 0x200) = 0x1600; aligned values come
// back unchanged.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void Append16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    Append16(bytes, value & 0xFFFF);
    Append16(bytes, value >> 16);
}

void PadTo4(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0) {
        bytes.push_back(0);
    }
}

// One node of version information: length, value length, type, UTF-16 key, value, children.
std::vector<std::uint8_t> VersionNode(const std::string& key,
                                      const std::vector<std::uint8_t>& value, bool text,
                                      const std::vector<std::vector<std::uint8_t>>& children) {
    // The six zero bytes reserve the length, value-length and type fields, which are filled in at
    // the end once the full size is known.
    std::vector<std::uint8_t> node(6);
    for (const char c : key) {
        Append16(node, static_cast<unsigned char>(c));
    }
    Append16(node, 0);
    // The key is padded so the value starts on a 4-byte boundary.
    PadTo4(node);
    node.insert(node.end(), value.begin(), value.end());
    for (const auto& child : children) {
        // Each child starts 4-byte aligned, but no padding follows the last child, so the stored
        // length excludes trailing padding.
        PadTo4(node);
        node.insert(node.end(), child.begin(), child.end());
    }
    Put16(node, 0, static_cast<std::uint32_t>(node.size()));
    // Text values count UTF-16 units and binary values count bytes, e.g. Utf16("1.2.3") is 12
    // bytes, so 6 is stored.
    Put16(node, 2, static_cast<std::uint32_t>(text ? value.size() / 2 : value.size()));
    Put16(node, 4, text ? 1 : 0);
    return node;
}

// Widens each byte to one code unit and adds a terminating zero unit.
std::vector<std::uint8_t> Utf16(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (const char c : text) {
        Append16(bytes, static_cast<unsigned char>(c));
    }
    Append16(bytes, 0);
    return bytes;
}

}  // namespace

// Little-endian 32-bit store built from two Put16 calls, so the same bounds checks apply.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// Each entry is name, rva, virtualSize, rawSize and code flag; .text holds 0x200 raw bytes at RVA
// 0x1000.
Pe32Writer::Pe32Writer()
    : sections{{".text", 0x00001000, 0x1000, 0x200, true},
               {".rdata", 0x00424000, 0x1400, 0x1400, false},
               {".data", 0x00458000, 0x1000, 0xE00, false}} {}

void Pe32Writer::putWord(std::uint32_t address, std::uint32_t word) {
    // Subtracts a fixed 0x00400000 regardless of imageBase, so 0x00401004 becomes RVA 0x1004
    // inside .text.
    words.push_back({address - 0x00400000, word});
}

void Pe32Writer::putVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                            const std::string& productName) {
    constexpr std::uint32_t rva = 0x00480000;
    std::vector<std::uint8_t> fixed;
    // Version words pack major and minor into the high word, e.g. 1.2.3 gives 0x00010002 and
    // 0x00030000; the file type is 2 for a library and 1 otherwise.
    for (const std::uint32_t word :
         {0xFEEF04BDu, 0x00010000u, std::uint32_t{major} << 16 | minor, std::uint32_t{patch} << 16,
          std::uint32_t{major} << 16 | minor, std::uint32_t{patch} << 16, 0x3Fu, 0u, 0x40004u,
          library ? 2u : 1u, 0u, 0u, 0u}) {
        Append32(fixed, word);
    }
    const std::string version =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    const auto strings =
        VersionNode("StringFileInfo", {}, true,
                    {VersionNode("040904B0", {}, true,
                                 {VersionNode("FileDescription", Utf16("A test library"), true, {}),
                                  VersionNode("FileVersion", Utf16(version), true, {}),
                                  VersionNode("ProductName", Utf16(productName), true, {})})});
    std::vector<std::uint8_t> translation;
    // Language 0x0409 in the low word and code page 0x04B0 in the high word, matching the
    // "040904B0" string table key.
    Append32(translation, 0x04B00409);
    const auto info =
        VersionNode("VS_VERSION_INFO", fixed, false,
                    {strings, VersionNode("VarFileInfo", {}, true,
                                          {VersionNode("Translation", translation, false, {})})});

    // Three directories (type 16, name 1, language 0x409), each with one entry, then the data
    // entry and the data.
    std::vector<std::uint8_t> tree;
    // Each directory is a 16-byte header plus one 8-byte entry, so subdirectories sit at 24 and 48
    // (high bit set) and the data entry at 72 (high bit clear).
    const std::uint32_t targets[] = {0x80000000 | 24, 0x80000000 | 48, 72};
    const std::uint32_t ids[] = {16, 1, 0x409};
    for (int level = 0; level < 3; ++level) {
        for (int i = 0; i < 3; ++i) {
            Append32(tree, 0);
        }
        Append16(tree, 0);
        Append16(tree, 1);
        Append32(tree, ids[level]);
        Append32(tree, targets[level]);
    }
    // The data entry is 16 bytes long, so the version data begins at offset 72 + 16 = 88.
    Append32(tree, rva + 88);
    Append32(tree, static_cast<std::uint32_t>(info.size()));
    Append32(tree, 0);
    Append32(tree, 0);
    tree.insert(tree.end(), info.begin(), info.end());
    resources = tree;
    // Raw and virtual sizes both equal the tree size; bytes() rounds the raw size up to
    // FileAlignment.
    sections.push_back({".rsrc", rva, static_cast<std::uint32_t>(tree.size()),
                        static_cast<std::uint32_t>(tree.size()), false});
}

std::vector<std::uint8_t> Pe32Writer::bytes() const {
    // Data directories begin at 96 in a PE32 optional header and 112 in PE32+; their count sits in
    // the 4 bytes before them.
    const std::uint32_t directoriesAt = wide ? 112 : 96;
    const std::uint32_t optionalSize = directoriesAt + directorySlots * 8;
    const std::uint32_t tableAt = PeHeaderAt + 24 + optionalSize;
    // With 16 slots: 96 + 128 = 224, tableAt = 0x80 + 24 + 224 = 376, and four sections give 536,
    // which aligns to 0x400.
    const std::uint32_t headersSize = std::max(
        LeastHeadersSize,
        AlignUp(tableAt + static_cast<std::uint32_t>(sections.size()) * 40, FileAlignment));
    std::uint32_t fileSize = headersSize;
    std::uint32_t imageSize = 0x1000;
    for (const Pe32Section& section : sections) {
        fileSize += AlignUp(section.rawSize, FileAlignment);
        // For .data, 0x458000 + 0x1000 gives an image size of 0x459000.
        imageSize = std::max(imageSize, AlignUp(section.rva + section.virtualSize, 0x1000));
    }
    std::vector<std::uint8_t> out(fileSize);
    out[0] = 'M';
    out[1] = 'Z';
    Put32(out, 0x3C, PeHeaderAt);
    Put32(out, PeHeaderAt, 0x00004550);
    Put16(out, PeHeaderAt + 4, machine);
    Put16(out, PeHeaderAt + 6, static_cast<std::uint32_t>(sections.size()));
    Put16(out, PeHeaderAt + 20, optionalSize);
    // 0x2000 marks a DLL when library is set.
    Put16(out, PeHeaderAt + 22, library ? 0x2102 : 0x0102);
    const std::uint32_t optional = PeHeaderAt + 24;
    Put16(out, optional, wide ? 0x20B : 0x10B);
    Put32(out, optional + 16, 0x1000);  // entry point
    // PE32+ stores a 64-bit ImageBase at 24, of which only the low 32 bits are written; PE32
    // stores it at 28, after BaseOfData.
    if (wide) {
        Put32(out, optional + 24, imageBase);
    } else {
        Put32(out, optional + 28, imageBase);
    }
    Put32(out, optional + 32, 0x1000);
    Put32(out, optional + 36, FileAlignment);
    Put32(out, optional + 56, imageSize);
    Put32(out, optional + 60, headersSize);
    Put16(out, optional + 68, 3);  // console
    // The stated count is written apart from the filled slots, so it can disagree with
    // directorySlots.
    Put32(out, optional + directoriesAt - 4, statedDirectories);
    // Directories beyond directorySlots are dropped.
    for (std::size_t i = 0; i < directories.size() && i < directorySlots; ++i) {
        Put32(out, optional + directoriesAt + i * 8, directories[i].rva);
        Put32(out, optional + directoriesAt + i * 8 + 4, directories[i].size);
    }

    std::uint32_t rawAt = headersSize;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Pe32Section& section = sections[i];
        const std::size_t entry = tableAt + i * 40;
        // Names longer than 8 bytes are cut; shorter ones stay zero-padded from the zeroed buffer.
        for (std::size_t c = 0; c < section.name.size() && c < 8; ++c) {
            out.at(entry + c) = static_cast<std::uint8_t>(section.name[c]);
        }
        Put32(out, entry + 8, section.virtualSize);
        Put32(out, entry + 12, section.rva);
        Put32(out, entry + 16, section.rawSize);
        // An empty section gets raw pointer 0 and does not advance rawAt.
        Put32(out, entry + 20, section.rawSize == 0 ? 0 : rawAt);
        Put32(out, entry + 36, section.code ? 0x60000020 : 0x40000040);
        if (section.name == ".rsrc") {
            // Resources are copied into every section named .rsrc.
            std::copy(resources.begin(), resources.end(), out.begin() + rawAt);
        }
        for (const Word& word : words) {
            const std::uint32_t within = word.rva - section.rva;
            // The rva check runs first because within wraps when the word lies below the section;
            // words that cross the raw end or land in no section are silently dropped.
            if (word.rva >= section.rva && within + 4 <= section.rawSize) {
                Put32(out, rawAt + within, word.value);
            }
        }
        rawAt += AlignUp(section.rawSize, FileAlignment);
    }
    return out;
}

void Pe32Writer::write(const std::filesystem::path& path) const {
    write(path, bytes());
}

void Pe32Writer::write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream state, so that case throws here too.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
