// Writes a copy of a DLL with one defect, for the PE host's refusal tests and its negative
// control:
//
//   dll_variant KIND INPUT OUTPUT
//
// truncated            the first 0x100 bytes only: the file ends inside the PE headers
// not-pe               the MZ signature broken
// machine              the machine field says x86_64
// not-dll              the DLL flag cleared
// section-beyond-file  the first section's bytes said to start at the end of the file
// unknown-import       the first imported name's first letter changed to 'X'
// signature            one byte of build 1001's signature word (the bytes 55 8B EC 53) changed:
//                      the plug-in no longer knows that build and leaves its sites alone
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "pe/image_file.h"

namespace {

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
    std::memcpy(bytes.data() + at, &value, size);
}

std::size_t FileOffset(const pe::PeImage& image, std::uint32_t rva) {
    for (const pe::PeSection& section : image.sections) {
        if (rva >= section.virtualAddress && rva < section.virtualAddress + section.rawSize) {
            return section.rawOffset + (rva - section.virtualAddress);
        }
    }
    throw std::runtime_error("no section holds RVA " + std::to_string(rva));
}

void Change(const std::string& kind, std::vector<std::uint8_t>& bytes) {
    const pe::PeImage image = pe::ParseImageFile(bytes).headers;
    const std::size_t fileHeader = Word(bytes, 0x3C) + 4;
    const std::size_t sectionTable = fileHeader + 20 + (Word(bytes, fileHeader + 16) & 0xFFFF);
    if (kind == "truncated") {
        bytes.resize(0x100);
    } else if (kind == "not-pe") {
        bytes[0] = 'Z';
    } else if (kind == "machine") {
        Put(bytes, fileHeader, 0x8664, 2);
    } else if (kind == "not-dll") {
        Put(bytes, fileHeader + 18, image.characteristics & ~0x2000u, 2);
    } else if (kind == "section-beyond-file") {
        Put(bytes, sectionTable + 20, static_cast<std::uint32_t>(bytes.size()), 4);
    } else if (kind == "unknown-import") {
        const std::uint32_t descriptor = image.directory(pe::PeDirectory::Imports).rva;
        const std::uint32_t lookup = Word(bytes, FileOffset(image, descriptor));
        const std::uint32_t firstName = Word(bytes, FileOffset(image, lookup));
        bytes[FileOffset(image, firstName + 2)] = 'X';
    } else if (kind == "signature") {
        // The word must be in the file exactly once: a compiler that also put it into code as
        // an immediate would leave a copy unchanged, and the control would prove nothing.
        const std::uint8_t word[] = {0x55, 0x8B, 0xEC, 0x53};
        const auto found =
            std::search(bytes.begin(), bytes.end(), std::begin(word), std::end(word));
        if (found == bytes.end() ||
            std::search(found + 1, bytes.end(), std::begin(word), std::end(word)) != bytes.end()) {
            throw std::runtime_error("build 1001's signature word is not in the file exactly once");
        }
        found[3] = 0x54;
    } else {
        throw std::runtime_error("unknown variant " + kind);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: dll_variant KIND INPUT OUTPUT\n";
        return 2;
    }
    try {
        std::ifstream input(argv[2], std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input),
                                        std::istreambuf_iterator<char>()};
        Change(argv[1], bytes);
        std::ofstream(argv[3], std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    } catch (const std::exception& failure) {
        std::cerr << "dll_variant: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
