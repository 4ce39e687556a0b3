#if !defined(_WIN32)

#include <link.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/active_copy.h"

// The mark is a flag in the image of the copy that holds it. Every copy's image carries a note,
// "Velmorant", that tells where its flag lies, and the loader lists every image of the process,
// so a copy finds the others' flags without a system call. The flag lives and goes with its
// image, in this process alone. Loading runs under the loader's lock, so no other copy can set
// a flag between the look and the set.
extern "C" {
__attribute__((visibility("hidden"), used)) std::uint32_t velmorant_active_copy = 0;
}

// The note: name size, description size, type, the name, then the flag's distance from the
// description itself (fixed when the image is linked, so the note needs no relocation).
asm(".pushsection .note.velmorant, \"a\", @note\n"
    ".balign 4\n"
    ".long 10\n"
    ".long 4\n"
    ".long 1\n"
    ".asciz \"Velmorant\"\n"
    ".balign 4\n"
    ".long velmorant_active_copy - .\n"
    ".popsection\n");

namespace platform {

namespace {

constexpr char note_name[] = "Velmorant";
constexpr std::uint32_t note_type = 1;

// One note of an image: where its name and description lie and where the next note begins.
struct note_span {
    std::uint32_t header[3];  // name size, description size, type
    std::uintptr_t name;
    std::uintptr_t description;
    std::uintptr_t next;
};

// The note at `note` (4-byte aligned).
note_span span_of_note(std::uintptr_t note) {
    note_span span{};
    std::memcpy(span.header, reinterpret_cast<const void*>(note), sizeof span.header);
    span.name = note + sizeof span.header;
    span.description = span.name + ((span.header[0] + 3) & ~std::uint32_t{3});
    span.next = span.description + ((span.header[1] + 3) & ~std::uint32_t{3});
    return span;
}

// Whether `note`, lying within `end`, is a copy's note whose flag is set.
bool marks_active_copy(const note_span& note, std::uintptr_t end) {
    if (note.next > end || note.header[0] != sizeof note_name || note.header[1] != 4 ||
        note.header[2] != note_type ||
        std::memcmp(reinterpret_cast<const void*>(note.name), note_name, sizeof note_name) != 0) {
        return false;
    }
    std::int32_t distance = 0;
    std::memcpy(&distance, reinterpret_cast<const void*>(note.description), sizeof distance);
    return *reinterpret_cast<const std::uint32_t*>(note.description +
                                                   static_cast<std::uintptr_t>(distance)) != 0;
}

// Whether the flag of any image of the process is set.
bool mark_set() {
    bool set = false;
    ::dl_iterate_phdr(
        [](dl_phdr_info* image, std::size_t, void* found) {
            for (ElfW(Half) index = 0; index < image->dlpi_phnum; ++index) {
                const ElfW(Phdr)& segment = image->dlpi_phdr[index];
                if (segment.p_type != PT_NOTE) {
                    continue;
                }
                std::uintptr_t note = image->dlpi_addr + segment.p_vaddr;
                const std::uintptr_t end = note + segment.p_memsz;
                while (note + 12 <= end) {
                    const note_span span = span_of_note(note);
                    if (marks_active_copy(span, end)) {
                        *static_cast<bool*>(found) = true;
                        return 1;
                    }
                    note = span.next;
                }
            }
            return 0;
        },
        &set);
    return set;
}

std::optional<std::uintptr_t> take_mark() {
    if (mark_set()) {
        return std::nullopt;
    }
    velmorant_active_copy = 1;
    return reinterpret_cast<std::uintptr_t>(&velmorant_active_copy);
}

}  // namespace

active_copy_mark::active_copy_mark() : token(take_mark()) {}

active_copy_mark::~active_copy_mark() {
    if (held()) {
        velmorant_active_copy = 0;
    }
}

}  // namespace platform

#endif
