// VirtualQuery and VirtualProtect over the process's real mappings. A page's protection is the
// one it was last given through VirtualProtect: Linux keeps only read, write and execute bits
// (Windows tells PAGE_EXECUTE_WRITECOPY from PAGE_EXECUTE_READWRITE), and qemu-i386 lists a
// page's protection in /proc/self/maps only once the host's own protection of it differs from
// its neighbours'. Pages never given one read theirs from /proc/self/maps.
//
// Left out: reserved-but-uncommitted memory (Linux has none), guard pages, the 2 GiB user
// address limit (qemu-i386 gives a 32-bit program 4 GiB), and allocation bounds of memory the
// stand-ins did not map (neighbouring Linux mappings read as one allocation).
#include "pe/stand_in_memory.h"

#include <sys/mman.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "platform/mappings_posix.h"

namespace standin {

namespace {

constexpr std::uint64_t Page = 0x1000;
constexpr std::uint64_t AddressSpaceEnd = std::uint64_t{1} << 32;

struct Image {
    std::uint64_t base;
    std::uint64_t end;
};

std::mutex guard;
std::map<std::uint64_t, DWORD> givenProtection;  // by page address
std::vector<Image> images;
bool refused = false;

std::optional<int> LinuxProtection(DWORD windows) {
    switch (windows) {
        case PAGE_NOACCESS:
            return PROT_NONE;
        case PAGE_READONLY:
            return PROT_READ;
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
            return PROT_READ | PROT_WRITE;
        case PAGE_EXECUTE:
            return PROT_EXEC;
        case PAGE_EXECUTE_READ:
            return PROT_READ | PROT_EXEC;
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY:
            return PROT_READ | PROT_WRITE | PROT_EXEC;
        default:
            return std::nullopt;
    }
}

DWORD WindowsProtection(int bits) {
    const bool read = (bits & PROT_READ) != 0;
    const bool write = (bits & PROT_WRITE) != 0;
    if ((bits & PROT_EXEC) != 0) {
        return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    }
    return write ? PAGE_READWRITE : read ? PAGE_READONLY : PAGE_NOACCESS;
}

DWORD ProtectionOf(std::uint64_t page, int bits) {
    const auto given = givenProtection.find(page);
    return given != givenProtection.end() ? given->second : WindowsProtection(bits);
}

const Image* ImageHolding(std::uint64_t page) {
    for (const Image& image : images) {
        if (page >= image.base && page < image.end) {
            return &image;
        }
    }
    return nullptr;
}

// Where the allocation holding `page` starts: the image's base, or for other memory the start
// of the mappings that run without a gap up to it, not reaching back into an image.
std::uint64_t AllocationBase(const std::vector<platform::posix::mapping>& all, std::uint64_t page) {
    if (const Image* image = ImageHolding(page)) {
        return image->base;
    }
    std::uint64_t base = page;
    for (auto mapping = all.rbegin(); mapping != all.rend(); ++mapping) {
        if (mapping->start <= page && (mapping->end > page || mapping->end == base) &&
            ImageHolding(mapping->start) == nullptr) {
            base = std::min(base, mapping->start);
        }
    }
    return base;
}

// Where the allocation holding `page` ends: the image's end, or for other memory the start of
// the next image, since the two are never one allocation.
std::uint64_t AllocationEnd(std::uint64_t page) {
    if (const Image* image = ImageHolding(page)) {
        return image->end;
    }
    std::uint64_t end = AddressSpaceEnd;
    for (const Image& image : images) {
        if (image.base > page && image.base < end) {
            end = image.base;
        }
    }
    return end;
}

// The mappings from the one holding `page` on, while each begins where the last ended.
std::vector<platform::posix::mapping> ContiguousFrom(
    const std::vector<platform::posix::mapping>& all, std::uint64_t page) {
    std::vector<platform::posix::mapping> run;
    for (const auto& mapping : all) {
        if (run.empty() ? (page >= mapping.start && page < mapping.end)
                        : mapping.start == run.back().end) {
            run.push_back(mapping);
        } else if (!run.empty()) {
            break;
        }
    }
    return run;
}

std::vector<platform::posix::mapping> Mappings() {
    auto mappings = platform::posix::read_mappings();
    if (!mappings) {
        pe::StopRun("cannot read /proc/self/maps for a memory stand-in");
    }
    return *mappings;
}

}  // namespace

void NoteImage(std::uintptr_t base, std::size_t size) {
    const std::lock_guard lock(guard);
    images.push_back({base, std::uint64_t{base} + size});
}

void ForgetImage(std::uintptr_t base, std::size_t size) {
    const std::lock_guard lock(guard);
    std::erase_if(images, [base](const Image& image) { return image.base == base; });
    givenProtection.erase(givenProtection.lower_bound(base),
                          givenProtection.lower_bound(std::uint64_t{base} + size));
}

SIZE_T VELMORANT_STAND_IN VirtualQuery(const void* address, MEMORY_BASIC_INFORMATION* info,
                                       SIZE_T length) {
    if (length < sizeof(MEMORY_BASIC_INFORMATION)) {
        pe::LastErrorValue() = ERROR_BAD_LENGTH;
        return 0;
    }
    const std::lock_guard lock(guard);
    const std::uint64_t page = reinterpret_cast<std::uintptr_t>(address) / Page * Page;
    const auto all = Mappings();
    const auto run = ContiguousFrom(all, page);
    MEMORY_BASIC_INFORMATION answer{};
    answer.BaseAddress = reinterpret_cast<void*>(static_cast<std::uintptr_t>(page));
    if (run.empty()) {
        std::uint64_t next = AddressSpaceEnd;
        for (const auto& mapping : all) {
            if (mapping.start > page) {
                next = mapping.start;
                break;
            }
        }
        answer.RegionSize = static_cast<SIZE_T>(std::min(next - page, AddressSpaceEnd - Page));
        answer.State = MEM_FREE;
        answer.Protect = PAGE_NOACCESS;
    } else {
        const DWORD protection = ProtectionOf(page, run.front().protection);
        const std::uint64_t allocationEnd = AllocationEnd(page);
        std::uint64_t end = page;
        for (const auto& mapping : run) {
            for (std::uint64_t at = std::max(end, mapping.start);
                 at < mapping.end && at < allocationEnd &&
                 ProtectionOf(at, mapping.protection) == protection;
                 at += Page) {
                end = at + Page;
            }
            if (end != mapping.end) {
                break;
            }
        }
        const Image* image = ImageHolding(page);
        answer.AllocationBase =
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(AllocationBase(all, page)));
        answer.AllocationProtect = image != nullptr ? PAGE_EXECUTE_WRITECOPY : protection;
        answer.RegionSize = static_cast<SIZE_T>(end - page);
        answer.State = MEM_COMMIT;
        answer.Protect = protection;
        answer.Type = image != nullptr ? MEM_IMAGE : MEM_PRIVATE;
    }
    *info = answer;
    return sizeof answer;
}

void RefuseProtectionChanges(bool refuse) {
    const std::lock_guard lock(guard);
    refused = refuse;
}

BOOL VELMORANT_STAND_IN VirtualProtect(void* address, SIZE_T size, DWORD newProtect,
                                       DWORD* oldProtect) {
    {
        const std::lock_guard lock(guard);
        if (refused) {
            pe::LastErrorValue() = ERROR_ACCESS_DENIED;
            return FALSE;
        }
    }
    return ChangeProtection(address, size, newProtect, oldProtect);
}

BOOL ChangeProtection(void* address, SIZE_T size, DWORD newProtect, DWORD* oldProtect) {
    if (size == 0) {
        pe::StopRun("VirtualProtect of zero bytes is not modelled");
    }
    const auto bits = LinuxProtection(newProtect);
    if (!bits) {
        if ((newProtect & ~DWORD{0xFF}) != 0) {
            pe::StopRun("VirtualProtect with modifier flags is not modelled");
        }
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (oldProtect == nullptr) {
        pe::LastErrorValue() = ERROR_NOACCESS;
        return FALSE;
    }
    const std::lock_guard lock(guard);
    const std::uint64_t start = reinterpret_cast<std::uintptr_t>(address);
    const std::uint64_t first = start / Page * Page;
    const std::uint64_t end = (start + size + Page - 1) / Page * Page;
    const auto run = ContiguousFrom(Mappings(), first);
    // A range that is not wholly inside one allocation is a wrong parameter, as Windows (and
    // Wine) answer for free memory anywhere in it.
    if (run.empty() || run.back().end < end || AllocationEnd(first) < end) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // Copy-on-write protections belong to mapped views such as images, not private memory.
    const bool copyOnWrite = newProtect == PAGE_WRITECOPY || newProtect == PAGE_EXECUTE_WRITECOPY;
    if (copyOnWrite && ImageHolding(first) == nullptr) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const DWORD old = ProtectionOf(first, run.front().protection);
    if (::mprotect(reinterpret_cast<void*>(static_cast<std::uintptr_t>(first)),
                   static_cast<std::size_t>(end - first), *bits) != 0) {
        pe::StopRun("mprotect refused a protection VirtualProtect was asked for");
    }
    for (std::uint64_t page = first; page < end; page += Page) {
        givenProtection[page] = newProtect;
    }
    *oldProtect = old;
    return TRUE;
}

}  // namespace standin
