#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "pe_image/pe_image.h"

// A PE32 DLL or program for i386 as its file describes it, its headers read by the project's one
// reader of executables (pe_image/, which every file a player points the checker at goes through)
// and checked further before anything is mapped: the machine, the kind of image, the layout this
// host maps by, the headers inside the file and every section inside the image.
namespace pe {

// What the file must be: a DLL, loaded into a process, or the program a process runs.
enum class ImageKind { Library, Program };

struct ImageFile {
    std::vector<std::uint8_t> bytes;
    PeImage headers;
};

// Reads and checks the file at `path`. Throws ImageRefused, whose what() is one line saying
// what is wrong.
ImageFile ReadImageFile(const std::string& path, ImageKind kind = ImageKind::Library);
ImageFile ParseImageFile(std::vector<std::uint8_t> bytes, ImageKind kind = ImageKind::Library);

class ImageRefused : public std::exception {
public:
    explicit ImageRefused(std::string reason) : reason(std::move(reason)) {}
    const char* what() const noexcept override { return reason.c_str(); }

private:
    std::string reason;
};

}  // namespace pe
